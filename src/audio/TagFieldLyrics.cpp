/*
 * Adds the lyrics of Xiph, APEv2, MP4 and ASF tags to a Found through addText, each text with the
 * encoding it was read in. For Xiph and APE, values that TagLib could not decode are read again as
 * bytes through RawTagFields and decoded with fromUtf8Field; MP4 and ASF use TagLib's strings
 * alone. A null tag adds nothing.
 */
#include "TagFieldLyrics.h"

#include "FrameText.h"
#include "RawTagFields.h"

#include <algorithm>
#include <optional>

namespace tunovo::audio {

void addXiph(const TagLib::Ogg::XiphComment *comment, const TagLib::ByteVector &block, Found &found)
{
    if (!comment)
        return;
    const TagLib::Ogg::FieldListMap &fields = comment->fieldListMap();
    for (const char *key : { "LYRICS", "UNSYNCEDLYRICS" }) {
        // TagLib leaves out a value that is not UTF-8: where there is one, the values are taken
        // from their bytes.
        const std::vector<QByteArray> values = xiphFieldValues(block, key);
        // When any value of the key fails isUtf8, every value of that key comes from the bytes, in
        // stored order, and TagLib's are skipped so that none is added twice.
        if (!std::all_of(values.begin(), values.end(), isUtf8)) {
            for (const QByteArray &value : values)
                addText(fromUtf8Field(value), found);
            continue;
        }
        const auto field = fields.find(key);
        if (field == fields.end())
            continue;
        for (const TagLib::String &value : field->second)
            addText({ fromTagLib(value), QByteArrayLiteral("UTF-8") }, found);
    }
}

void addApe(const TagLib::APE::Tag *tag, TagLib::IOStream &stream, Found &found)
{
    if (!tag)
        return;
    const TagLib::APE::ItemListMap &items = tag->itemListMap();
    // Shared by both keys, so the stream is read at most once per tag.
    std::optional<ApeItems> raw; // read once, and only for a value TagLib could not decode
    for (const char *key : { "LYRICS", "UNSYNCEDLYRICS" }) {
        const auto item = items.find(key);
        // Only text items can hold lyrics here; binary and link items are passed over.
        if (item == items.end() || item->second.type() != TagLib::APE::Item::Text)
            continue;
        const TagLib::StringList values = item->second.values();
        // TagLib makes an empty text of a value that is not UTF-8.
        std::vector<QByteArray> bytes;
        // An empty value is the only sign of a failed decode, so the stream is read only when one
        // is present.
        if (std::any_of(values.begin(), values.end(),
                        [](const TagLib::String &value) { return value.isEmpty(); })) {
            if (!raw)
                raw = apeTagItems(stream);
            bytes = apeTextValues(*raw, key);
        }
        // The raw values replace TagLib's only when the counts agree and indices line up: TagLib's
        // ["", "x"] with two raw values takes the first from the bytes and keeps "x"; with any
        // other count TagLib's values stand, empty ones included.
        const bool again = bytes.size() == values.size();
        std::size_t i = 0;
        for (auto value = values.begin(); value != values.end(); ++value, ++i) {
            if (again && value->isEmpty())
                addText(fromUtf8Field(bytes[i]), found);
            else
                addText({ fromTagLib(*value), QByteArrayLiteral("UTF-8") }, found);
        }
    }
}

void addMp4(const TagLib::MP4::Tag *tag, Found &found)
{
    if (!tag)
        return;
    const TagLib::MP4::ItemMap &items = tag->itemMap();
    // The key is the four-character ©lyr atom name, built from Latin-1 bytes.
    const auto item = items.find(TagLib::String("\251lyr", TagLib::String::Latin1));
    if (item == items.end())
        return;
    for (const TagLib::String &value : item->second.toStringList())
        addText({ fromTagLib(value), QByteArrayLiteral("UTF-8") }, found);
}

void addAsf(const TagLib::ASF::Tag *tag, Found &found)
{
    if (!tag)
        return;
    const TagLib::ASF::AttributeListMap &attributes = tag->attributeListMap();
    const auto list = attributes.find("WM/Lyrics");
    if (list == attributes.end())
        return;
    for (const TagLib::ASF::Attribute &attribute : list->second) {
        // Attributes of other types are skipped, so only Unicode strings become lyrics.
        if (attribute.type() == TagLib::ASF::Attribute::UnicodeType)
            addText({ fromTagLib(attribute.toString()), QByteArrayLiteral("UTF-16") }, found);
    }
}

} // namespace tunovo::audio
