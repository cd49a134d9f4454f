#pragma once

// The file name extensions taken for audio, in lower case (a name matches in any case), and the
// kind of file each names. Plain C++ without Qt, so that the build-time tool that writes the
// shell completions offers exactly the songs the program reads.

namespace tunovo {

enum class AudioKind { Mpeg, Flac, Ogg, Mp4, Wav, Aiff, Ape, WavPack, Mpc, Asf };

struct AudioExtension
{
    const char *extension;
    AudioKind kind;
};

inline constexpr AudioExtension audioExtensions[] = {
    { "mp3", AudioKind::Mpeg },   { "flac", AudioKind::Flac }, { "ogg", AudioKind::Ogg },
    { "oga", AudioKind::Ogg },    { "opus", AudioKind::Ogg },  { "spx", AudioKind::Ogg },
    { "m4a", AudioKind::Mp4 },    { "mp4", AudioKind::Mp4 },   { "wav", AudioKind::Wav },
    { "aif", AudioKind::Aiff },   { "aiff", AudioKind::Aiff }, { "ape", AudioKind::Ape },
    { "wv", AudioKind::WavPack }, { "mpc", AudioKind::Mpc },   { "wma", AudioKind::Asf },
};

} // namespace tunovo
