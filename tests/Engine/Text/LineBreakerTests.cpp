#include "Engine/Text/LineBreaker.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

using Quietwick::Engine::LineBreak;
using Quietwick::Engine::LineBreaker;

namespace {

std::u32string Decode(std::string_view utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        utf8proc_int32_t c = 0;
        auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data() + i),
                                  static_cast<utf8proc_ssize_t>(utf8.size() - i), &c);
        out.push_back(static_cast<char32_t>(c));
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// Writes the text back with '|' where a line may start and '#' where one must.
std::string Mark(std::string_view utf8) {
    const std::u32string text = Decode(utf8);
    const auto breaks = LineBreaker::Opportunities(text);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (breaks[i] == LineBreak::Allowed)
            out += '|';
        else if (breaks[i] == LineBreak::Mandatory)
            out += '#';
        utf8proc_uint8_t buffer[4];
        auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(text[i]), buffer);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    return out;
}

std::string Unmarked(std::string_view marked) {
    std::string out;
    for (char c : marked) {
        if (c != '|' && c != '#')
            out += c;
    }
    return out;
}

} // namespace

TEST(LineBreaker, Table) {
    const char* cases[] = {
        // Han characters break between any two.
        "我|们|走|了",
        // Closing punctuation never starts a line.
        "好。|走，|去、|来！|吗？|是；|说：|了",
        "「你|好」|他|说",
        "『夜|班』|（注）|《店》|了",
        // Opening marks never end one.
        "他|「来」",
        "说：|“你|好”|了",
        // Dashes and ellipses stay together and never start a line.
        "等|等|——|走",
        "嗯……|好",
        "嗯……。|好",
        // Latin words stay whole; spaces are the breaks; digits stick to letters and units.
        "Hello |world",
        "GPS |2.0 |v2 |50% |$30",
        "价|格：|30|元",
        "I'm |here, |OK?",
        "Mixed|中|文 |text|字",
        // No break right after a space run before closing punctuation.
        "a !",
        "wait... |go",
        // Hard breaks.
        "一\n#二\r\n#三",
        "\n#\n#x",
        "",
    };
    for (const char* marked : cases) {
        SCOPED_TRACE(marked);
        EXPECT_EQ(Mark(Unmarked(marked)), marked);
    }
}

TEST(LineBreaker, FirstCharacterNeverBreaksAndCombiningMarksStayAttached) {
    const auto breaks = LineBreaker::Opportunities(U"e\u0301\u4E00");
    ASSERT_EQ(breaks.size(), 3u);
    EXPECT_EQ(breaks[0], LineBreak::Prohibited);
    EXPECT_EQ(breaks[1], LineBreak::Prohibited);
    EXPECT_EQ(breaks[2], LineBreak::Allowed);
}
