#pragma once
// The folder engine: the list and entry files of a data folder, each opened, locked, used and
// closed within the one call, exactly as the windows have always used them.

#include "store.h"

namespace horavia::store {

class FolderStore final : public Store {
public:
    explicit FolderStore(std::filesystem::path dataFolder);

    std::string describe() const override;
    Status readList(ListKind list, std::vector<std::string>& records) override;
    Status appendListItem(ListKind list, const std::function<std::string(std::int64_t)>& make,
                          std::int64_t& number) override;
    Status rewriteListItem(ListKind list, std::int64_t number, std::string_view record) override;
    Status countEntries(const std::filesystem::path& file, std::int64_t& count) override;
    Status postEntries(const std::filesystem::path& file, std::string_view records, std::int64_t& first) override;
    Status scanEntries(const std::filesystem::path& file, const EntryQuery& query, const EntryVisitor& visit,
                       const CountObserver& counted = {}) override;
    Status readEntry(const std::filesystem::path& file, std::int64_t number, std::string& record) override;
    EntryChange deleteEntry(const std::filesystem::path& file, std::int64_t number,
                            const RecordCheck& stillShown) override;
    EntryChange markEntries(const std::filesystem::path& file, const std::vector<std::int64_t>& numbers,
                            const RecordCheck& stillShown) override;
    RebuildOutcome rebuildLists() override;
    ZipResult backup(const std::filesystem::path& archive) override;
    ZipResult restore(const std::filesystem::path& archive) override;
    Status entryFiles(std::vector<std::string>& names) override;

    const std::filesystem::path& folder() const { return m_folder; }

private:
    // Failed once the folder's data has moved to a server (its settings file appeared).
    Status movedAway() const;
    std::filesystem::path pathOf(const std::filesystem::path& file) const;

    std::filesystem::path m_folder;
};

} // namespace horavia::store
