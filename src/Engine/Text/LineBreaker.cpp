/*
 * Decides for every character of a text whether a line may start in front of it. A first pass
 * reduces each character to a breaking class through lookup tables, folding combining marks into
 * the character they sit on. A second pass walks the adjacent pairs from left to right and takes
 * the first rule that matches, so the order of the tests is the priority of the rules. The only
 * state the second pass carries along is the class of the last non-space character; nothing
 * survives between calls.
 */
#include "Engine/Text/LineBreaker.h"

#include <utf8proc.h>

namespace Quietwick::Engine {

namespace {

// Line breaking classes of the Unicode algorithm that this breaker distinguishes.
enum class Class : unsigned char {
    BK, // hard break
    CR,
    LF,
    SP, // space
    ZW, // zero width space
    WJ, // word joiner
    GL, // no-break glue
    CM, // combining mark
    OP, // opening punctuation
    CL, // closing punctuation
    CP, // closing parenthesis
    QU, // ambiguous quotation
    EX, // exclamation, interrogation
    IS, // infix separator
    SY, // slash
    NS, // non-starter
    BA, // break after
    BB, // break before
    HY, // hyphen-minus
    B2, // em dash
    IN, // inseparable (ellipsis)
    NU, // digits
    PR, // prefix (currency)
    PO, // postfix (percent)
    AL, // letters and other symbols
    ID, // ideographs
};

// A tab is classed as break-after rather than as a space: a line may wrap behind it, but the rules
// that look across spaces stop at it. ASCII characters without a case of their own, including the
// remaining control characters, end up as letters and so stick to neighbouring words.
Class AsciiClass(char32_t c) {
    switch (c) {
    case '\n':
        return Class::LF;
    case '\r':
        return Class::CR;
    case '\v':
    case '\f':
        return Class::BK;
    case '\t':
        return Class::BA;
    case ' ':
        return Class::SP;
    case '!':
    case '?':
        return Class::EX;
    case '"':
    case '\'':
        return Class::QU;
    case '(':
    case '[':
    case '{':
        return Class::OP;
    case ')':
    case ']':
        return Class::CP;
    case '}':
        return Class::CL;
    case ',':
    case '.':
    case ':':
    case ';':
        return Class::IS;
    case '/':
        return Class::SY;
    case '-':
        return Class::HY;
    case '$':
    case '+':
    case '\\':
        return Class::PR;
    case '%':
        return Class::PO;
    default:
        break;
    }
    if (c >= '0' && c <= '9')
        return Class::NU;
    return Class::AL;
}

bool InRange(char32_t c, char32_t first, char32_t last) {
    return c >= first && c <= last;
}

// Single characters are looked up before the ranges because many of them lie inside a range that
// would give another answer. U+FF0C sits within 0xFF00 to 0xFFEF, for example, and would become an
// ideograph that may start a line if the switch did not return CL first. A new exception therefore
// belongs in the switch.
Class ClassOf(char32_t c) {
    if (c < 0x80)
        return AsciiClass(c);
    switch (c) {
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return Class::BK;
    // The no-break characters, among them a hyphen and two fixed-width spaces. A break after one
    // is always prohibited; a break before one is possible only behind a space, a break-after
    // character or a hyphen-minus.
    case 0x00A0:
    case 0x2007:
    case 0x2011:
    case 0x202F:
        return Class::GL;
    case 0x00AD:
    case 0x2010:
    case 0x2012:
    case 0x2013:
    case 0x2027:
    case 0x3000: // ideographic space
        return Class::BA;
    case 0x00B4:
        return Class::BB;
    case 0x00A2:
    case 0x00B0:
    case 0x2030:
    case 0x2031:
    case 0x2032:
    case 0x2033:
    case 0xFF05:
    case 0xFFE0:
        return Class::PO;
    case 0x00A3:
    case 0x00A5:
    case 0x20AC:
    case 0xFF04:
    case 0xFFE1:
    case 0xFFE5:
        return Class::PR;
    case 0x00AB:
    case 0x00BB:
        return Class::QU;
    case 0x200B:
        return Class::ZW;
    case 0x2060:
    case 0xFEFF:
        return Class::WJ;
    case 0x2014:
    case 0x2E3A:
    case 0x2E3B:
        return Class::B2;
    case 0x2024:
    case 0x2025:
    case 0x2026:
        return Class::IN;
    // Chinese typesetting treats the curly quotes as an opening and a closing mark, where
    // the Unicode default (ambiguous quotation) would glue them to both neighbours.
    case 0x2018:
    case 0x201C:
        return Class::OP;
    case 0x2019:
    case 0x201D:
        return Class::CL;
    case 0x3001: // 、
    case 0x3002: // 。
    case 0xFF0C: // ，
    case 0xFF0E: // ．
    case 0xFE50:
    case 0xFE52:
    case 0xFF61:
    case 0xFF64:
    case 0x3009:
    case 0x300B:
    case 0x300D:
    case 0x300F:
    case 0x3011:
    case 0x3015:
    case 0x3017:
    case 0x3019:
    case 0x301B:
    case 0x301E:
    case 0x301F:
    case 0xFF5D:
    case 0xFF60:
    case 0xFF63:
        return Class::CL;
    case 0xFF09:
    case 0xFF3D:
        return Class::CP;
    case 0x3008:
    case 0x300A:
    case 0x300C:
    case 0x300E:
    case 0x3010:
    case 0x3014:
    case 0x3016:
    case 0x3018:
    case 0x301A:
    case 0x301D:
    case 0xFF08:
    case 0xFF3B:
    case 0xFF5B:
    case 0xFF5F:
    case 0xFF62:
        return Class::OP;
    case 0xFF01:
    case 0xFF1F:
    case 0xFE56:
    case 0xFE57:
        return Class::EX;
    case 0xFF1A: // ：
    case 0xFF1B: // ；
    case 0x3005: // 々
    case 0x301C:
    case 0x30FB:
    case 0x30FC:
    case 0x309D:
    case 0x309E:
    case 0x30FD:
    case 0x30FE:
    case 0xFE54:
    case 0xFE55:
        return Class::NS;
    default:
        break;
    }
    // Fixed-width spaces. U+2007 lies in this range too but has already returned as glue.
    if (InRange(c, 0x2000, 0x200A))
        return Class::BA;
    // Fullwidth digits and letters fall in the last BMP range here, so they break like ideographs
    // and never reach the category lookup below.
    if (InRange(c, 0x2E80, 0x2FFF) || InRange(c, 0x3003, 0x303F) || InRange(c, 0x3040, 0x31FF) ||
        InRange(c, 0x3200, 0x4DBF) || InRange(c, 0x4E00, 0x9FFF) || InRange(c, 0xA000, 0xA4CF) ||
        InRange(c, 0xAC00, 0xD7A3) || InRange(c, 0xF900, 0xFAFF) || InRange(c, 0xFE30, 0xFE4F) ||
        InRange(c, 0xFF00, 0xFFEF) || InRange(c, 0x1F000, 0x1FAFF) || InRange(c, 0x20000, 0x3FFFD))
        return Class::ID;
    // Only real code points may be looked up; a char32_t can hold larger values, and those are
    // treated as letters.
    if (c <= 0x10FFFF) {
        switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_MC:
        case UTF8PROC_CATEGORY_ME:
            return Class::CM;
        case UTF8PROC_CATEGORY_ND:
            return Class::NU;
        default:
            break;
        }
    }
    return Class::AL;
}

bool IsAny(Class c, std::initializer_list<Class> set) {
    for (Class member : set) {
        if (c == member)
            return true;
    }
    return false;
}

} // namespace

// The result has the same length as the text, which lets callers index both with one counter.
// Entry 0 keeps its initial Prohibited because the pair loop starts at 1, and an empty text gives
// an empty result.
std::vector<LineBreak> LineBreaker::Opportunities(std::u32string_view text) {
    const std::size_t n = text.size();
    std::vector<LineBreak> result(n, LineBreak::Prohibited);
    std::vector<Class> classes(n);
    std::vector<bool> attached(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        Class c = ClassOf(text[i]);
        if (c == Class::CM) {
            // A mark takes the class of the character it sits on; on its own it is a letter.
            if (i > 0 && !IsAny(classes[i - 1], {Class::BK, Class::CR, Class::LF, Class::SP, Class::ZW})) {
                // The class before this one is already resolved, so a run of marks passes the
                // base's class along: a letter followed by two accents becomes three times AL.
                c = classes[i - 1];
                // The copied class alone would not hold a mark to its base. Two ideographs in a
                // row may be separated, so a mark that inherited ID needs this flag to stay
                // attached.
                attached[i] = true;
            } else {
                c = Class::AL;
            }
        }
        classes[i] = c;
    }

    // Class of the last character before i that is not a space, for the rules that look
    // across spaces.
    Class beforeSpaces = Class::SP;
    for (std::size_t i = 1; i < n; ++i) {
        const Class a = classes[i - 1];
        const Class b = classes[i];
        // In "( a" the pair before the letter is SP and AL, yet this still holds OP, and the break
        // after the bracket stays prohibited. For leading spaces it keeps its starting value SP,
        // which none of the rules that look across spaces react to.
        if (a != Class::SP)
            beforeSpaces = a;
        // Limits the last rule to brackets and words below the CJK blocks. "f(x" stays together,
        // while a line may still wrap between a Latin word and a fullwidth opening bracket.
        const bool latinParenthesis = text[i - 1] < 0x2E80 && text[i] < 0x2E80;

        // Pairs that no rule mentions may be separated. That is what lets a line wrap between two
        // ideographs, or after a hyphen-minus followed by a letter.
        LineBreak action = LineBreak::Allowed;
        // Hard breaks come first so that nothing later can weaken them, and CR LF is tested before
        // a lone CR so the pair yields one break, after the LF. Spaces are then kept on the line
        // they end, which puts the opportunity at the character behind them. Rules that look
        // across spaces must stand before the general permission after a space, or that permission
        // would hide them.
        if (a == Class::BK)
            action = LineBreak::Mandatory;
        else if (a == Class::CR && b == Class::LF)
            action = LineBreak::Prohibited;
        else if (a == Class::CR || a == Class::LF)
            action = LineBreak::Mandatory;
        else if (IsAny(b, {Class::BK, Class::CR, Class::LF, Class::SP, Class::ZW}))
            action = LineBreak::Prohibited;
        else if (beforeSpaces == Class::ZW)
            action = LineBreak::Allowed;
        else if (attached[i] || a == Class::WJ || b == Class::WJ || a == Class::GL)
            action = LineBreak::Prohibited;
        else if (b == Class::GL && !IsAny(a, {Class::SP, Class::BA, Class::HY}))
            action = LineBreak::Prohibited;
        else if (IsAny(b, {Class::CL, Class::CP, Class::EX, Class::IS, Class::SY}))
            action = LineBreak::Prohibited;
        else if (beforeSpaces == Class::OP)
            action = LineBreak::Prohibited;
        else if (beforeSpaces == Class::QU && b == Class::OP)
            action = LineBreak::Prohibited;
        else if (IsAny(beforeSpaces, {Class::CL, Class::CP}) && b == Class::NS)
            action = LineBreak::Prohibited;
        else if (beforeSpaces == Class::B2 && b == Class::B2)
            action = LineBreak::Prohibited;
        else if (a == Class::SP)
            action = LineBreak::Allowed;
        else if (a == Class::QU || b == Class::QU)
            action = LineBreak::Prohibited;
        else if (IsAny(b, {Class::BA, Class::HY, Class::NS, Class::IN}) || a == Class::BB)
            action = LineBreak::Prohibited;
        else if ((a == Class::AL && b == Class::NU) || (a == Class::NU && b == Class::AL))
            action = LineBreak::Prohibited;
        else if ((a == Class::PR && b == Class::ID) || (a == Class::ID && b == Class::PO))
            action = LineBreak::Prohibited;
        else if ((IsAny(a, {Class::PR, Class::PO}) && b == Class::AL) ||
                 (a == Class::AL && IsAny(b, {Class::PR, Class::PO})))
            action = LineBreak::Prohibited;
        else if ((IsAny(a, {Class::CL, Class::CP, Class::NU}) && IsAny(b, {Class::PO, Class::PR})) ||
                 (IsAny(a, {Class::PO, Class::PR}) && IsAny(b, {Class::OP, Class::NU})) ||
                 (IsAny(a, {Class::HY, Class::IS, Class::NU, Class::SY}) && b == Class::NU))
            action = LineBreak::Prohibited;
        else if ((a == Class::AL && b == Class::AL) || (a == Class::IS && b == Class::AL))
            action = LineBreak::Prohibited;
        else if (latinParenthesis && ((IsAny(a, {Class::AL, Class::NU}) && b == Class::OP) ||
                                      (a == Class::CP && IsAny(b, {Class::AL, Class::NU}))))
            action = LineBreak::Prohibited;
        // In "No. 5%" the full stop and the space are held to what precedes them, the 5 may start
        // a line because a space precedes it, and the percent sign is held to its digit: the text
        // can wrap only as "No. " and "5%".
        result[i] = action;
    }
    return result;
}

} // namespace Quietwick::Engine
