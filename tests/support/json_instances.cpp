// The one instantiation of the JSON value type for the test programs (json_instances.h).
#include <nlohmann/json.hpp>

template class nlohmann::basic_json<>;
