/*
 * Tests Result, which holds either a value or an Error with a message and a code, and the macros
 * QW_TRY and QW_TRY_ASSIGN, which leave the enclosing function with the error of a failed step.
 * Parse and Check are small steps that can fail, and SumChecked chains them while recording its
 * progress. The other tests follow values and errors through lambdas that forward them, to see
 * that they are moved and that errors arrive unchanged across different value types.
 */
#include "Base/Result.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Quietwick::Base::Error;
using Quietwick::Base::Result;

// Counts what happens to it, so a test sees a copy where a move was due.
struct Tracked {
    // Both counts are taken over from the source object, so they are totals along the whole chain:
    // an object built by two moves in a row reads moves 2, copies 0.
    int copies{0};
    int moves{0};
    std::string text;

    explicit Tracked(std::string value) : text(std::move(value)) {}
    Tracked(const Tracked& other) : copies(other.copies + 1), moves(other.moves), text(other.text) {}
    Tracked(Tracked&& other) noexcept
        : copies(other.copies), moves(other.moves + 1), text(std::move(other.text)) {}
    // With both assignments deleted, anything that assigned a Tracked instead of constructing it
    // would not compile.
    Tracked& operator=(const Tracked&) = delete;
    Tracked& operator=(Tracked&&) = delete;
};

// The empty text is tested on its own because find_first_not_of finds nothing in it and would let
// it through to std::stoi, which throws on it. A sign is not a digit, so "-5" is refused as well.
Result<int> Parse(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return Error{"not a number: " + text, EINVAL};
    return std::stoi(text);
}

// 100 itself passes. An empty pair of braces makes the successful Result<void>.
Result<void> Check(int value) {
    if (value > 100)
        return Error{"too large: " + std::to_string(value), ERANGE};
    return {};
}

// Each step runs only when the one before it succeeded; steps records how far it went.
Result<int> SumChecked(const std::string& left, const std::string& right, std::vector<std::string>& steps) {
    // The first argument of the macro may declare a variable, as here, or name an existing one, as
    // with second below.
    QW_TRY_ASSIGN(const int first, Parse(left));
    steps.push_back("first");
    QW_TRY(Check(first));
    steps.push_back("checked");
    int second = 0;
    QW_TRY_ASSIGN(second, Parse(right));
    steps.push_back("second");
    QW_TRY(Parse(right)); // a value it carries is dropped
    return first + second;
}

} // namespace

TEST(Result, TryStopsAtTheFirstFailureAndPassesItsErrorUnchanged) {
    struct Case {
        const char* left;
        const char* right;
        bool ok;
        int sum;
        const char* message;
        int code;
        std::vector<std::string> steps;
    };
    // In the third case "200" parses, so "first" is recorded, then Check refuses it before
    // "checked". In the fourth the left side passes both steps and the empty right side fails.
    const Case cases[] = {
        {"2", "40", true, 42, "", 0, {"first", "checked", "second"}},
        {"x", "40", false, 0, "not a number: x", EINVAL, {}},
        {"200", "40", false, 0, "too large: 200", ERANGE, {"first"}},
        {"2", "", false, 0, "not a number: ", EINVAL, {"first", "checked"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " + " + c.right);
        std::vector<std::string> steps;
        const Result<int> sum = SumChecked(c.left, c.right, steps);
        EXPECT_EQ(steps, c.steps);
        // An ASSERT, so that the branches below read only the side the result holds.
        ASSERT_EQ(sum.HasValue(), c.ok);
        ASSERT_EQ(static_cast<bool>(sum), c.ok);
        if (c.ok) {
            EXPECT_EQ(*sum, c.sum);
        } else {
            EXPECT_EQ(sum.Message(), c.message);
            EXPECT_EQ(sum.Error().code, c.code);
        }
    }
}

TEST(Result, ValuesAndErrorsMoveThroughWithoutCopies) {
    auto make = [](bool ok) -> Result<Tracked> {
        if (!ok)
            return Error{"gone", ENOENT};
        return Tracked("雨衣");
    };
    auto forward = [&](bool ok) -> Result<Tracked> {
        // Tracked cannot be assigned, so the macro has to construct value directly from the result
        // of make.
        QW_TRY_ASSIGN(Tracked value, make(ok));
        return value;
    };
    Result<Tracked> passed = forward(true);
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->text, "雨衣");
    EXPECT_EQ(passed->copies, 0);
    // Value() on an rvalue gives the object up to be moved, which the copy count of 0 confirms.
    const Tracked taken = std::move(passed).Value();
    EXPECT_EQ(taken.copies, 0);
    EXPECT_EQ(taken.text, "雨衣");

    Result<Tracked> failed = forward(false);
    ASSERT_FALSE(failed);
    const Error error = std::move(failed).Error();
    EXPECT_EQ(error.message, "gone");
    EXPECT_EQ(error.code, ENOENT);

    // A value that cannot be copied at all goes through as well.
    auto own = []() -> Result<std::unique_ptr<int>> { return std::make_unique<int>(7); };
    auto pass = [&]() -> Result<std::unique_ptr<int>> {
        QW_TRY_ASSIGN(auto pointer, own());
        *pointer += 1;
        return pointer;
    };
    // A std::unique_ptr cannot be copied, so it already counts that this compiles. The pointer
    // starts at 7 and pass adds 1 on the way, hence the 8 below.
    Result<std::unique_ptr<int>> owned = pass();
    ASSERT_TRUE(owned);
    ASSERT_NE(owned->get(), nullptr);
    EXPECT_EQ(**owned, 8);
}

TEST(Result, VoidIsASuccessUntilItCarriesAnError) {
    // A default-constructed Result<void> is a success, which is also what return {} yields.
    const Result<void> done;
    EXPECT_TRUE(done.HasValue());

    auto steps = [](int first, int second) -> Result<void> {
        QW_TRY(Check(first));
        QW_TRY(Check(second));
        return {};
    };
    EXPECT_TRUE(steps(1, 2));
    const Result<void> failed = steps(1, 500);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.Message(), "too large: 500");
    EXPECT_EQ(failed.Error().code, ERANGE);

    // A void step's error leaves through a function that returns a value, and back.
    auto valued = [&](int value) -> Result<std::string> {
        // The error passes from Result<void> into Result<std::string>, so the macro cannot depend
        // on both having the same value type. For 101 the first Check inside steps already fails.
        QW_TRY(steps(value, value));
        return std::to_string(value);
    };
    EXPECT_EQ(valued(5).Value(), "5");
    EXPECT_EQ(valued(101).Message(), "too large: 101");
}
