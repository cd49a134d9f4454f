#pragma once

#include "AudioLyrics.h"

#include <taglib/tstring.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tunovo::audio {

// TagLib's text as Qt's.
QString fromTagLib(const TagLib::String &text);

// The bytes of a text that a frame declared ISO-8859-1: TagLib's Latin-1 string holds them
// unchanged.
QByteArray latin1Bytes(const TagLib::String &text);

// The legacy Chinese encoding ("GB18030", "Big5") that bytes not plain ASCII read as when they
// read as common Chinese in it without loss; empty when they do not.
QByteArray legacyChineseEncoding(QByteArrayView bytes);

// The encoding of bytes a frame declares ISO-8859-1: "ISO-8859-1", or the legacy Chinese encoding
// ("GB18030", "Big5") that old Chinese taggers wrote there, when the bytes read as common Chinese
// in it without loss.
QByteArray latin1FrameEncoding(QByteArrayView bytes);

// bytes decoded in an encoding that latin1FrameEncoding() gave.
QString decodedAs(QByteArrayView bytes, const QByteArray &encoding);

// A value that its field declares UTF-8 (Xiph comments, APEv2), from its bytes: UTF-8 when they
// are, up to a zero as TagLib reads them; else in the legacy Chinese encoding they read as (old
// Chinese taggers wrote their code page there); else an empty text, as TagLib makes of them.
EmbeddedLyrics fromUtf8Field(QByteArrayView bytes);

// Whether bytes are UTF-8 throughout.
bool isUtf8(QByteArrayView bytes);

// An ID3v2 frame's text, with the text encoding byte the frame declares.
EmbeddedLyrics fromFrame(const TagLib::String &text, int encoding);

} // namespace tunovo::audio
