/*
 * Tests file export and import through a plain folder. Offer writes a file to the exports folder
 * under the storage's data directory; Request reads the import path given at construction or,
 * without one, the file exported under the default name. Both answer through a callback, which the
 * two helpers turn into a return value.
 */
#include "DiskFileSystem.h"
#include "Engine/Storage/FolderFileExchange.h"
#include "FakePlatform.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace Quietwick::Engine {
namespace {

using Outcome = FileExchangeResult::Outcome;
using TestSupport::ReadAll;
using TestSupport::TemporaryDirectory;
using TestSupport::WriteAll;

// The callback writes to a local variable by reference, so it has to run before this function
// returns. If no answer came, the expectation fails and a default result goes back, so that the
// caller does not read an empty optional.
FileExchangeResult Offer(FolderFileExchange& exchange, std::string_view name, std::string_view contents) {
    std::optional<FileExchangeResult> answer;
    exchange.Offer(name, contents, [&](FileExchangeResult result) { answer = std::move(result); });
    EXPECT_TRUE(answer.has_value()); // the desktop answers at once
    return answer.value_or(FileExchangeResult{});
}

// Same arrangement as Offer; maxBytes is the largest file the request accepts.
FileExchangeResult Request(FolderFileExchange& exchange, std::size_t maxBytes) {
    std::optional<FileExchangeResult> answer;
    exchange.Request(maxBytes, [&](FileExchangeResult result) { answer = std::move(result); });
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(FileExchangeResult{});
}

TEST(FolderFileExchange, AnOfferedFileLandsInTheExportsFolderAndIsWhatARequestReads) {
    TemporaryDirectory root;
    Systems::FakeStorage storage{root.Path(), DiskFileSystem()};
    // No import path is given, so a request falls back to the export named save.json.
    FolderFileExchange exchange{storage, "save.json", std::nullopt};

    const auto offered = Offer(exchange, "save.json", "first");
    ASSERT_EQ(offered.outcome, Outcome::Done) << offered.error;
    EXPECT_EQ(offered.where, root / "exports/save.json");
    EXPECT_EQ(ReadAll(offered.where), "first");
    ASSERT_EQ(Offer(exchange, "save.json", "second").outcome, Outcome::Done); // replaces the last

    const auto requested = Request(exchange, 100);
    ASSERT_EQ(requested.outcome, Outcome::Done) << requested.error;
    EXPECT_EQ(requested.contents, "second");
    EXPECT_EQ(requested.where, offered.where);
}

TEST(FolderFileExchange, RequestsReadTheNamedFileOrSayWhyNot) {
    TemporaryDirectory root;
    WriteAll(root / "given.json", "given");
    // One byte over the limit of 100 that the requests below use.
    WriteAll(root / "big.json", std::string(101, 'x'));
    // A missing import file and a missing export give the same message, while a file that is too
    // large gets its own. The contents must be empty whenever the request fails.
    const struct {
        const char* name;
        std::optional<std::string> importPath;
        Outcome outcome;
        std::string contents;
        std::string error;
    } cases[] = {
        {"the --import file", root / "given.json", Outcome::Done, "given", ""},
        {"no export yet", std::nullopt, Outcome::Failed, "", "找不到要导入的文件。"},
        {"a missing --import file", root / "gone.json", Outcome::Failed, "", "找不到要导入的文件。"},
        {"too large", root / "big.json", Outcome::Failed, "", "文件太大，不是本游戏的存档。"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Built anew for each case, since the import path is fixed at construction. No case offers
        // a file, so the exports folder stays without one and "no export yet" holds wherever it
        // stands in the table.
        Systems::FakeStorage storage{root.Path(), DiskFileSystem()};
        FolderFileExchange exchange{storage, "save.json", testCase.importPath};
        const auto requested = Request(exchange, 100);
        EXPECT_EQ(requested.outcome, testCase.outcome);
        EXPECT_EQ(requested.contents, testCase.contents);
        EXPECT_EQ(requested.error, testCase.error);
    }
}

TEST(FolderFileExchange, WithoutADataDirectoryNothingIsWritten) {
    // The storage has no directory at all. Both directions must then answer with Failed; the
    // helpers also check that an answer comes.
    Systems::FakeStorage storage{std::nullopt, DiskFileSystem()};
    FolderFileExchange exchange{storage, "save.json", std::nullopt};
    EXPECT_EQ(Offer(exchange, "save.json", "x").outcome, Outcome::Failed);
    EXPECT_EQ(Request(exchange, 100).outcome, Outcome::Failed);
}

} // namespace
} // namespace Quietwick::Engine
