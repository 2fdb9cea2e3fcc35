#pragma once

namespace db {
class Query;
}

namespace labels {

struct TEtiqueta;

// Binds the parameters that classic layout statement `dados` declares to the
// values of label e, by name; a name it does not know stays without a value.
void vinculaParametrosClassico(const TEtiqueta &e, db::Query &dados);

} // namespace labels
