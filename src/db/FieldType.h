#pragma once

namespace db {

// Integer is a column of 32 bits or fewer; LargeInt one of 64 bits. Bodies
// sent to outside services tell them apart (a 64-bit key is no 32-bit integer).
enum class FieldType { Unknown, Integer, LargeInt, Boolean, Float, String, Memo, Date, DateTime, Blob };

// Whole numbers of any width, Booleans included (they read as 0 and 1).
inline bool isWholeNumber(FieldType t)
{
    return t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::Boolean;
}

} // namespace db
