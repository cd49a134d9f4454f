#pragma once

#include "text/Result.h"

#include <QString>

#include <string>

namespace tunovo {

// The configuration at configPath as OpenCC's Config::NewFromString takes it, with every dictionary
// file given by its full path: the configuration's own folder first, then OpenCC's data folder.
// OpenCC itself would look in the working folder first. Returns the reason when the file cannot
// be read or is not a JSON object (ConverterUnavailable).
Result<std::string> resolveConversionConfig(const QString &configPath);

} // namespace tunovo
