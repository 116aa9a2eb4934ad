#include "archive/Browsing.h"

#include "core/FileUtils.h"

namespace arvelo {

std::optional<TExtractedArchives::TStamp> TExtractedArchives::StampOf(const std::string &archive)
{
    std::error_code error;
    const std::filesystem::path path(archive);
    TStamp stamp{std::filesystem::last_write_time(path, error), 0};
    if (!error)
        stamp.size = std::filesystem::file_size(path, error);
    return error ? std::nullopt : std::optional<TStamp>(stamp);
}

void TExtractedArchives::Mark(const std::string &archive)
{
    if (const std::optional<TStamp> stamp = StampOf(archive))
        archives_[archive] = *stamp;
    else
        archives_.erase(archive);
}

void TExtractedArchives::ForgetAllBut(const std::string &archive)
{
    std::erase_if(archives_, [&](const auto &entry) { return entry.first != archive; });
}

void TExtractedArchives::Renamed(const std::string &from, const std::string &to)
{
    auto found = archives_.find(from);
    if (found == archives_.end())
        return;
    const TStamp stamp = found->second;
    archives_.erase(found);
    archives_[to] = stamp;
}

bool TExtractedArchives::Current(const std::string &archive, const std::string &file) const
{
    auto found = archives_.find(archive);
    return found != archives_.end() && StampOf(archive) == found->second && (file.empty() || FileExists(file) || FolderExists(file));
}

int ExtractForBrowsing(TZipArchive &zip, const std::string &archive, const std::string &folder,
                       const std::string &entry, TZipOverwrite overwrite, std::string &status)
{
    zip.ZipFileName = archive;
    zip.ExtractDirectory = folder;
    zip.UsePaths = true;
    zip.Overwrite = entry.empty() ? xowAlways : overwrite;
    zip.FilesToProcess.clear();
    if (entry.empty()) {
        // Every entry by its own name, so that no name is taken for a pattern.
        zip.OnListing = [&](const TZipFileStats &stats) { zip.FilesToProcess.push_back(stats.fileName); };
        zip.List();
        zip.OnListing = nullptr;
    } else {
        zip.FilesToProcess.push_back(entry);
    }
    StringList names = zip.FilesToProcess;
    int code = names.empty() ? zrEmpty : zip.Extract(0);
    int outcome = ClassifyZipResult(code, "extracting");
    if (outcome != 2)
        status = entry.empty() ? "All files extracted successfully." : "Unzipped: " + entry + ".";
    return outcome;
}

} // namespace arvelo
