#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace bench {

// A fixed pseudo-random sequence, so every run and every machine gets the same text.
class Sequence final
{
public:
    explicit Sequence(std::uint64_t seed)
        : m_state(seed)
    { }
    std::uint32_t next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::uint32_t(m_state >> 33);
    }
    int below(int limit) { return int(next() % std::uint32_t(limit)); }

private:
    std::uint64_t m_state;
};

// Everyday Simplified words, many with characters that have more than one Traditional form
// (发: 發/髮, 面: 面/麵, 里: 裡/里, 干: 乾/幹, 后: 後/后, 台: 臺/台), so OpenCC has phrases to
// pick.
inline const QStringList &words()
{
    static const QStringList list = {
        QStringLiteral("头发"), QStringLiteral("发展"), QStringLiteral("里面"),
        QStringLiteral("干燥"), QStringLiteral("面条"), QStringLiteral("出发"),
        QStringLiteral("理发"), QStringLiteral("干净"), QStringLiteral("干部"),
        QStringLiteral("后来"), QStringLiteral("皇后"), QStringLiteral("一台"),
        QStringLiteral("台风"), QStringLiteral("公里"), QStringLiteral("钟表"),
        QStringLiteral("历史"), QStringLiteral("关系"), QStringLiteral("联系"),
        QStringLiteral("我们"), QStringLiteral("你的"), QStringLiteral("爱情"),
        QStringLiteral("时间"), QStringLiteral("记忆"), QStringLiteral("风里"),
        QStringLiteral("云彩"), QStringLiteral("听见"), QStringLiteral("说话"),
        QStringLiteral("回忆"), QStringLiteral("为了"), QStringLiteral("这样"),
        QStringLiteral("那么"), QStringLiteral("还是"), QStringLiteral("没有"),
        QStringLiteral("只有"), QStringLiteral("温柔"), QStringLiteral("梦想"),
        QStringLiteral("天空"), QStringLiteral("眼泪"), QStringLiteral("门口"),
        QStringLiteral("东西"), QStringLiteral("车站"), QStringLiteral("电话"),
        QStringLiteral("夜晚"), QStringLiteral("远方"), QStringLiteral("灯光"),
        QStringLiteral("开始"), QStringLiteral("结束"), QStringLiteral("简单"),
        QStringLiteral("的"),   QStringLiteral("了"),   QStringLiteral("着"),
        QStringLiteral("在"),   QStringLiteral("是"),   QStringLiteral("不"),
        QStringLiteral("，"),   QStringLiteral("。"),   QStringLiteral("！"),
    };
    return list;
}

inline const QStringList &latinWords()
{
    static const QStringList list = {
        QStringLiteral("love"), QStringLiteral("baby"),   QStringLiteral("oh"),
        QStringLiteral("yeah"), QStringLiteral("Tunovo"), QStringLiteral("night"),
        QStringLiteral("2024"), QStringLiteral("OK"),
    };
    return list;
}

// One line of song text: 4 to 33 Chinese words, with a Latin word now and then.
inline QString lyricLine(Sequence &sequence)
{
    QString line;
    const int count = 4 + sequence.below(30);
    for (int i = 0; i < count; ++i) {
        if (sequence.below(12) == 0) {
            if (!line.isEmpty())
                line += QLatin1Char(' ');
            line += latinWords().at(sequence.below(int(latinWords().size())));
            line += QLatin1Char(' ');
        } else {
            line += words().at(sequence.below(int(words().size())));
        }
    }
    return line;
}

// "[mm:ss.xx]", or "[mm:ss]" without the fraction; minutes wrap at 100 to stay two digits.
inline QString timeTag(qint64 centiseconds, bool withFraction)
{
    const qint64 seconds = centiseconds / 100;
    QString tag = QStringLiteral("[%1:%2")
                      .arg(seconds / 60 % 100, 2, 10, QLatin1Char('0'))
                      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (withFraction)
        tag += QStringLiteral(".%1").arg(centiseconds % 100, 2, 10, QLatin1Char('0'));
    return tag + QLatin1Char(']');
}

inline double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace bench
