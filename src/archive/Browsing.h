#pragma once

#include "archive/ZipArchive.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace arvelo {

// The archives extracted into the Temp folder for browsing, each with the
// modification time and size it had then. An extraction counts no more
// once its archive has changed, or once other files may have replaced its
// own there (another archive's, a zip-mode run's), or after a restart.
class TExtractedArchives {
public:
    // The archive has just been extracted.
    void Mark(const std::string &archive);
    void Forget(const std::string &archive) { archives_.erase(archive); }
    // Another archive's files have replaced theirs in the Temp folder.
    void ForgetAllBut(const std::string &archive);
    // A run's files go into the Temp folder over theirs.
    void ForgetAll() { archives_.clear(); }
    // The archive's file has a new name.
    void Renamed(const std::string &from, const std::string &to);
    // Whether the Temp folder holds the archive's files as the archive is
    // now, so that browsing its file there (a path; empty for none) needs no
    // extraction: extracted, unchanged since, and the file still there.
    bool Current(const std::string &archive, const std::string &file) const;

private:
    struct TStamp {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        bool operator==(const TStamp &) const = default;
    };
    static std::optional<TStamp> StampOf(const std::string &archive);
    std::map<std::string, TStamp> archives_;
};

// Extracts a whole archive (entry empty) or one entry into folder, with the
// folders of the entries, for browsing: a whole archive always overwrites,
// one entry as told. Answers the outcome of the result (0 success, 1 done,
// 2 failed, a message shown) and sets the status line.
int ExtractForBrowsing(TZipArchive &zip, const std::string &archive, const std::string &folder,
                       const std::string &entry, TZipOverwrite overwrite, std::string &status);

} // namespace arvelo
