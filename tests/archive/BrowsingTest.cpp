#include "archive/Browsing.h"
#include "core/FileUtils.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace arvelo {
namespace {

using ExtractedArchives = test::TestHome;

// Whether an archive's files in the Temp folder may be browsed as they lie.
TEST_F(ExtractedArchives, AnExtractionCountsWhileItsArchiveAndItsFileStayAsTheyWere)
{
    WriteFile("a.zip", "archive a");
    WriteFile("b.zip", "archive b");
    WriteFile("temp/index.html", "page");
    const std::string a = Path("a.zip"), b = Path("b.zip"), page = Path("temp/index.html");
    const auto later = [](const std::string &file) {
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
    };
    struct TCase {
        const char *what;
        std::function<void(TExtractedArchives &)> change;
        bool current;
    };
    const TCase cases[] = {
        {"just extracted", [](TExtractedArchives &) {}, true},
        {"never extracted (a restart)", [&](TExtractedArchives &e) { e.Forget(a); }, false},
        {"archive written since", [&](TExtractedArchives &) { later(a); }, false},
        {"archive of another size, same time",
         [&](TExtractedArchives &) {
             const auto time = std::filesystem::last_write_time(a);
             WriteFile("a.zip", "archive a, longer");
             std::filesystem::last_write_time(a, time);
         },
         false},
        {"page gone from the Temp folder", [&](TExtractedArchives &) { std::filesystem::remove(page); }, false},
        {"another archive extracted over it", [&](TExtractedArchives &e) { e.Mark(b); e.ForgetAllBut(b); }, false},
        {"a run's files put there", [&](TExtractedArchives &e) { e.ForgetAll(); }, false},
        {"archive deleted", [&](TExtractedArchives &) { std::filesystem::remove(a); }, false},
    };
    for (const TCase &c : cases) {
        WriteFile("a.zip", "archive a");
        WriteFile("temp/index.html", "page");
        TExtractedArchives extracted;
        extracted.Mark(a);
        c.change(extracted);
        EXPECT_EQ(extracted.Current(a, page), c.current) << c.what;
    }
    // The archive renamed keeps its extraction; a folder entry or none is no file to look for.
    WriteFile("a.zip", "archive a");
    TExtractedArchives extracted;
    extracted.Mark(a);
    ASSERT_TRUE(RenameNoReplace(a, Path("c.zip")));
    extracted.Renamed(a, Path("c.zip"));
    EXPECT_TRUE(extracted.Current(Path("c.zip"), Path("temp/")));
    EXPECT_TRUE(extracted.Current(Path("c.zip"), {}));
    EXPECT_FALSE(extracted.Current(a, {}));
}

} // namespace
} // namespace arvelo
