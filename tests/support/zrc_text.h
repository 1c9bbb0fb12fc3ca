// Expected ZRC text written readably in test tables: blanks are dropped, and each ";"
// and "^" is preceded by the carriage return and line feed that start a record or a
// fix-up.
#pragma once

#include <string>

std::string ZrcLines(const std::string& readable);
