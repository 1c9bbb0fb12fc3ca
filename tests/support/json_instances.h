// The JSON value type is instantiated once, optimised, in json_instances.cpp; the test
// sources compiled with this header (it is part of the language server's tests'
// precompiled header) only call it. That shortens their compile, and the start of every
// run of lsp_tests, whose case tables are built of JSON values.
#pragma once

#include <nlohmann/json.hpp>

extern template class nlohmann::basic_json<>;
