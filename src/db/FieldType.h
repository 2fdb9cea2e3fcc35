#pragma once

namespace db {

enum class FieldType { Unknown, Integer, Float, String, Memo, Date, DateTime, Blob };

} // namespace db
