#pragma once

namespace tunovo {

// Whether c is among the few thousand most common Chinese characters of either script: the first
// level of the 2013 mainland list, or a character with a Traditional frequency grade (Unihan).
bool isCommonHanzi(char32_t c);

} // namespace tunovo
