#pragma once

#include "AudioLyrics.h"

#include <optional>
#include <vector>

namespace tunovo::audio {

// The lyrics texts a file's tags hold, gathered tag by tag in the order readEmbeddedLyrics()
// describes, before one is chosen.
struct Found
{
    std::vector<EmbeddedLyrics> texts; // lyrics texts, in the order the rules give
    std::vector<EmbeddedLyrics> synced; // SYLT frames already made into LRC lines
};

// Adds a lyrics text unless it is nothing but white space.
void addText(EmbeddedLyrics text, Found &found);

// The text that readEmbeddedLyrics() takes of those found: a timed text, else the first
// synchronised frame, else the first text; nothing when none was found.
std::optional<EmbeddedLyrics> chooseLyrics(Found &found);

} // namespace tunovo::audio
