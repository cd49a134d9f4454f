#include "TagFieldLyrics.h"

#include "FrameText.h"

namespace tunovo::audio {

void addXiph(const TagLib::Ogg::XiphComment *comment, Found &found)
{
    if (!comment)
        return;
    const TagLib::Ogg::FieldListMap &fields = comment->fieldListMap();
    for (const char *key : { "LYRICS", "UNSYNCEDLYRICS" }) {
        const auto field = fields.find(key);
        if (field == fields.end())
            continue;
        for (const TagLib::String &value : field->second)
            addText({ fromTagLib(value), QByteArrayLiteral("UTF-8") }, found);
    }
}

void addApe(const TagLib::APE::Tag *tag, Found &found)
{
    if (!tag)
        return;
    const TagLib::APE::ItemListMap &items = tag->itemListMap();
    for (const char *key : { "LYRICS", "UNSYNCEDLYRICS" }) {
        const auto item = items.find(key);
        if (item == items.end() || item->second.type() != TagLib::APE::Item::Text)
            continue;
        for (const TagLib::String &value : item->second.values())
            addText({ fromTagLib(value), QByteArrayLiteral("UTF-8") }, found);
    }
}

void addMp4(const TagLib::MP4::Tag *tag, Found &found)
{
    if (!tag)
        return;
    const TagLib::MP4::ItemMap &items = tag->itemMap();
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
        if (attribute.type() == TagLib::ASF::Attribute::UnicodeType)
            addText({ fromTagLib(attribute.toString()), QByteArrayLiteral("UTF-16") }, found);
    }
}

} // namespace tunovo::audio
