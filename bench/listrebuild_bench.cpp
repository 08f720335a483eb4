// The F10 list rebuild from a large entry file, beside a plain read of the same file, so
// its cost shows as the ratio of the two.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "mainwin/listrebuild.h"
#include "records/records.h"

namespace {

using namespace horavia;

constexpr std::int64_t kRecords = 1'000'000;
constexpr int kClients = 1000;
constexpr int kEmployees = 50;
constexpr int kCategories = 30;
constexpr int kJobs = 200; // " N/A" among them

// Names built from parts, some lines spelling them in capitals or with a leading blank,
// as years of hand-picked and retyped names do.
std::vector<std::string> makeNames(int count, const std::vector<std::string>& first,
                                   const std::vector<std::string>& second)
{
    // The first part changes fastest, the second after each full turn of it: in the client lists i
    // = 23 gives "Quinn Stores". Once the pairs are used up, i is appended to keep names distinct,
    // so i = 123 gives "Quinn Stores 123".
    std::vector<std::string> names;
    for (int i = 0; names.size() < static_cast<std::size_t>(count); ++i)
        names.push_back(first[static_cast<std::size_t>(i) % first.size()] + " " +
                        second[static_cast<std::size_t>(i) / first.size() % second.size()] +
                        (i >= static_cast<int>(first.size() * second.size()) ? " " + std::to_string(i) : ""));
    return names;
}

// The record number picks the spelling: multiples of 17 in capitals, other multiples of 23 with a
// leading blank, the rest unchanged. n = 391 is both and gets capitals. BM_RebuildLists still
// expects the plain number of names, so the rebuild has to count the spellings as one name.
std::string respelled(const std::string& name, std::int64_t n)
{
    if (n % 17 == 0) {
        std::string upper = name;
        // Only ASCII letters change, 32 being the distance between the cases; the bytes of an
        // accented letter stay, so "Café" becomes "CAFé".
        for (char& ch : upper)
            if (ch >= 'a' && ch <= 'z')
                ch = static_cast<char>(ch - 32);
        return upper;
    }
    return n % 23 == 0 ? " " + name : name;
}

class RebuildFixture {
public:
    RebuildFixture()
    {
        const auto clients = makeNames(
            kClients,
            {"Acme", "Brennan", "Harbour", "Quinn", "Riverview", "Northside", "Café", "Dunne", "Fitzgerald",
             "Gallagher"},
            {"Holdings", "& Sons", "Stores", "Dental", "Hotel", "Motors", "Central", "Bakery", "Pharmacy", "Partners"});
        const auto employees =
            makeNames(kEmployees, {"Murphy", "Kelly", "Byrne", "Walsh", "Müller"},
                      {"J", "Aoife", "Declan", "Mary", "Patrick", "Anna", "Siobhan", "Jürgen", "Seán", "Orla"});
        const auto categories = makeNames(kCategories, {"Audit", "Tax", "Bookkeeping"},
                                          {"Year-end", "Quarterly", "Monthly", "Ad hoc", "Review", "Planning",
                                           "Queries", "Filing", "Payroll", "General"});
        auto jobs =
            makeNames(kJobs - 1, {"Accts y/e", "VAT", "P35", "Audit"},
                      {"31/12/03", "J/F 04", "M/A 04", "M/J 04", "J/A 04", "S/O 04", "N/D 04", "2005", "2006", "2007"});
        // Added last, at index kJobs - 1, which the choice of job below relies on.
        jobs.push_back(" N/A");

        // RebuildListFiles is given just the folder, so the file must have the name it looks for.
        m_entryFile = m_dir.path() / kRebuildEntryFile;
        bench::writeRecords(m_entryFile, kRecords, [&](std::int64_t n) {
            EntryRecord r;
            r.EntryDate = dateToCurrency(
                Date{2005 + static_cast<int>(n % 7), 1 + static_cast<int>(n % 12), 1 + static_cast<int>(n % 28)});
            // The multipliers 7, 7919 and 13 share no factor with the counts they are reduced by,
            // so every employee, client and category turns up, all 1000 clients within any 1000
            // records in a row. n = 1 gives e = 7, employee number 8.
            const std::size_t e = static_cast<std::size_t>(n * 7 % kEmployees);
            r.EmployeeNo = static_cast<std::int16_t>(e + 1);
            r.EmployeeName = respelled(employees[e], n);
            const std::size_t c = static_cast<std::size_t>(n * 7919 % kClients);
            r.ClientNo = static_cast<std::int16_t>(c + 1);
            r.ClientName = respelled(clients[c], n);
            const std::size_t k = static_cast<std::size_t>(n * 13 % kCategories);
            r.CategoryNo = static_cast<std::int16_t>(k + 1);
            r.CategoryName = respelled(categories[k], n);
            const bool invoice = n % 10 == 0;
            r.Comment = invoice ? "Invoice" : "Year-end accounts, queries " + std::to_string(n % 100);
            // Invoice lines get a zero rate and so a zero charge. Otherwise the rate follows the
            // employee: n = 15 gives e = 5, rate 35, 1.25 hours and a charge of 43.75.
            r.Rate = invoice ? Currency{} : Currency::fromWhole(30 + static_cast<std::int64_t>(e));
            r.Hours = Currency::fromDouble(1.0 + static_cast<double>(n % 60) / 60.0);
            r.Charge = Currency::fromDouble(r.Rate.toDouble() * r.Hours.toDouble());
            // Odd records take " N/A", which is stored with number 0. Even ones step through the
            // jobs by 31, which shares no factor with 200, so all come up: n = 2 gives j = 31, job
            // number 32.
            const std::size_t j = n % 2 ? kJobs - 1 : static_cast<std::size_t>(n / 2 * 31 % kJobs);
            r.JobNo = static_cast<std::int16_t>(j + 1 == kJobs ? 0 : j + 1);
            r.JobName = respelled(jobs[j], n);
            return r;
        });
    }
    const std::filesystem::path& folder() const { return m_dir.path(); }
    const std::filesystem::path& entryFile() const { return m_entryFile; }
    // Lost list files, as the rebuild expects to find them.
    void removeLists() const
    {
        // remove() returns false for a file that is not there, so this also works before the first
        // rebuild.
        for (const auto& [list, file] : rebuildListFiles())
            std::filesystem::remove(m_dir.path() / file);
    }

private:
    bench::BenchFolder m_dir;
    std::filesystem::path m_entryFile;
};

const RebuildFixture& fixture()
{
    static const RebuildFixture f;
    return f;
}

void BM_PlainRead(benchmark::State& state)
{
    bench::plainRead(state, fixture().entryFile(), EntryRecord::kLength, kRecords);
}

void BM_RebuildLists(benchmark::State& state)
{
    // One count for each list, in the order the rebuild reports them, since they are compared by
    // index below.
    const std::int64_t expected[] = {kClients, kCategories, kJobs, kEmployees};
    for (auto _ : state) {
        // Deleting the old lists is preparation and is kept out of the measured time.
        state.PauseTiming();
        fixture().removeLists();
        state.ResumeTiming();
        const RebuildOutcome outcome = RebuildListFiles(fixture().folder());
        if (!outcome.complete()) {
            state.SkipWithError("the rebuild did not complete");
            return;
        }
        for (std::size_t i = 0; i < outcome.lists.size(); ++i)
            if (outcome.lists[i].added != expected[i]) {
                state.SkipWithError(("wrong number of names in " + outcome.lists[i].file).c_str());
                return;
            }
    }
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<std::int64_t>(EntryRecord::kLength));
}

BENCHMARK(BM_PlainRead)->Apply(bench::scanSettings);
BENCHMARK(BM_RebuildLists)->Apply(bench::scanSettings);

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, "BM_PlainRead", [] { fixture(); });
}
