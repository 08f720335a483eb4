// The F10 list rebuild: its results on small files, agreement with a line-by-line rebuild
// on random ones, the in-use cases, and the messages and switches of the about box.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "faultscope.h"
#include "fileholder.h"
#include "mainwin/aboutbox.h"
#include "mainwin/listrebuild.h"
#include "mainwin/mainwin.h"
#include "records/recordfile.h"
#include "records/records.h"
#include "records/text.h"
#include "scriptedmodal.h"
#include "tempdir.h"

using namespace horavia;

namespace {

// One entry line of one hour, so the charge equals the rate. A rate of 0 makes it an invoice line,
// with the comment to match. Employee, client and category always carry number 1, whatever their
// names, so a rebuild that trusted the numbers alone would take different names for the same one.
EntryRecord line(const std::string& employee, const std::string& client, const std::string& category,
                 const std::string& job, double rate = 45)
{
    EntryRecord r;
    r.EntryDate = dateToCurrency(Date{2024, 6, 15});
    r.EmployeeNo = 1;
    r.EmployeeName = employee;
    r.ClientNo = 1;
    r.ClientName = client;
    r.CategoryNo = 1;
    r.CategoryName = category;
    r.Comment = rate == 0 ? "Invoice" : "Work";
    r.Rate = Currency::fromDouble(rate);
    r.Hours = Currency::fromWhole(1);
    r.Charge = r.Rate;
    r.JobName = job;
    return r;
}

// The bytes of a file holding these records.
template <typename Record> std::string fileOf(const std::vector<Record>& records)
{
    std::string bytes;
    for (const Record& r : records)
        bytes += encode(r);
    return bytes;
}
// Fixing the record type lets the tests pass nested braces such as names({{"Acme", 1}}), from
// which the template could not deduce it.
std::string (*const entries)(const std::vector<EntryRecord>&) = fileOf<EntryRecord>;
std::string (*const names)(const std::vector<NameRecord>&) = fileOf<NameRecord>;
std::string (*const employees)(const std::vector<EmployeeRecord>&) = fileOf<EmployeeRecord>;

// Steps 4 to 7 as written: every entry line opens the list file, looks through it and
// appends when the name is missing.
template <typename Record, typename Field, typename Make>
void plainPass(const std::filesystem::path& folder, const std::string& listFile, bool newestFirst, Field field,
               Make make)
{
    // The slow but simple rebuild of one list that the real one is compared with. It has to be a
    // void function because the ASSERT macros return without a value.
    TypedRecordFile<EntryRecord> entryFile;
    ASSERT_EQ(entryFile.open(folder / kRebuildEntryFile), FileStatus::Ok);
    const std::int64_t n = entryFile.count();
    for (std::int64_t k = 1; k <= n; ++k) {
        const std::int64_t i = newestFirst ? n + 1 - k : k;
        const EntryRecord entry = *entryFile.read(i);
        // Names are the same when they match without outer spaces and without regard to case. The
        // stored name is trimmed too but keeps its own case.
        const std::string wanted = upperText(trimSpaces(field(entry)));
        // A line without a job names " N/A", the chooser's own item: never a list item.
        if (listFile == "jobnames.dat" && wanted == "N/A")
            continue;
        // Opened again for every line, so a name added for an earlier line is found for a later
        // one.
        TypedRecordFile<Record> list;
        ASSERT_EQ(list.open(folder / listFile), FileStatus::Ok);
        bool found = false;
        for (std::int64_t j = 1; j <= list.count() && !found; ++j)
            found = upperText(trimSpaces(list.read(j)->Name)) == wanted;
        if (!found) {
            // A new record's number is its position. With two records in the list, the next one is
            // number 3, whatever numbers the first two carry.
            const std::int64_t next = list.count() + 1;
            ASSERT_TRUE(list.write(next, make(entry, trimSpaces(field(entry)), static_cast<std::int16_t>(next))));
        }
    }
}

// The rate of the employee's newest line that is not an invoice, 0 when every line is one.
Currency newestRate(const std::vector<EntryRecord>& lines, const std::string& employee)
{
    // The lines are in file order, oldest first, so walking backwards makes the first time line
    // that matches the newest one.
    const std::string wanted = upperText(trimSpaces(employee));
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (upperText(trimSpaces(it->EmployeeName)) == wanted && !it->isInvoice())
            return it->Rate;
    return {};
}

void plainRebuild(const std::filesystem::path& folder)
{
    // All lines are read beforehand because the rate may come from another line than the one that
    // adds the employee: the newest line can be an invoice.
    std::vector<EntryRecord> lines;
    ASSERT_EQ(readAllRecords(folder / kRebuildEntryFile, lines), FileStatus::Ok);
    const auto name = [](const EntryRecord&, const std::string& n, std::int16_t number) {
        return NameRecord{n, number};
    };
    plainPass<NameRecord>(
        folder, "clients.dat", false, [](const EntryRecord& e) { return e.ClientName; }, name);
    plainPass<NameRecord>(
        folder, "category.dat", false, [](const EntryRecord& e) { return e.CategoryName; }, name);
    plainPass<NameRecord>(
        folder, "jobnames.dat", false, [](const EntryRecord& e) { return e.JobName; }, name);
    // The employee pass alone runs from the newest line back, so employ.dat lists first whoever
    // was entered last.
    plainPass<EmployeeRecord>(
        folder, "employ.dat", true, [](const EntryRecord& e) { return e.EmployeeName; },
        [&lines](const EntryRecord& e, const std::string& n, std::int16_t number) {
            return EmployeeRecord{n, newestRate(lines, e.EmployeeName), number};
        });
}

const char* const kListFiles[] = {"clients.dat", "category.dat", "jobnames.dat", "employ.dat"};

} // namespace

TEST(ListRebuild, FirstSpellingWinsNewestTimeLineGivesTheRateAndNumbersArePositions)
{
    test::TempDir dir;
    const std::string entryBytes = entries({
        line("Murphy, J", "Acme", "Audit", " N/A", 40), line("Walsh, M", "Brennan & Sons", "audit ", "VAT J/F 04", 30),
        line("Nolan, P", "Acme", "Audit", " N/A", 0),                   // Nolan: invoices only
        line("MURPHY, J ", "ACME ", "Tax", " N/A", 45),                 // Murphy's newest time line
        line("Walsh, M", "  brennan & sons", "AUDIT", "vat j/f 04", 0), // Walsh's newest line: an invoice
    });
    dir.writeFile("time01.hvt", entryBytes);

    const RebuildOutcome outcome = RebuildListFiles(dir.path());
    ASSERT_TRUE(outcome.complete());
    EXPECT_EQ(dir.readFile("clients.dat"), names({{"Acme", 1}, {"Brennan & Sons", 2}}));
    EXPECT_EQ(dir.readFile("category.dat"), names({{"Audit", 1}, {"Tax", 2}}));
    // Lines without a job add no "N/A" job: the job chooser offers " N/A" by itself.
    EXPECT_EQ(dir.readFile("jobnames.dat"), names({{"VAT J/F 04", 1}}));
    // An invoice line carries rate 0 by definition: Walsh keeps the rate of the newest time
    // line, and only Nolan, who has no time line, gets 0.
    EXPECT_EQ(dir.readFile("employ.dat"), employees({{"Walsh, M", Currency::fromWhole(30), 1},
                                                     {"MURPHY, J", Currency::fromWhole(45), 2},
                                                     {"Nolan, P", Currency{}, 3}}));
    EXPECT_EQ(dir.readFile("time01.hvt"), entryBytes) << "the entry file is only read";
    // Three employees, one job, and two each for clients and categories.
    for (const ListRebuild& list : outcome.lists)
        EXPECT_EQ(list.added, list.list == RebuildList::Employees ? 3 : list.list == RebuildList::Jobs ? 1 : 2)
            << list.file;
}

TEST(ListRebuild, ListsWithRecordsOnlyGainTheMissingNamesAfterThem)
{
    test::TempDir dir;
    dir.writeFile("time01.hvt", entries({line("Kelly, A", "Acme", "Audit", " N/A"),
                                         line("Byrne, D", "Quinn Dental", "Audit", " N/A")}));
    // Names as a rename leaves them (Number 0), padded, and in another case.
    const std::string clients = names({{"Harbour Stores", 1}, {"  ACME", 0}});
    dir.writeFile("clients.dat", clients);
    const std::string staff = employees({{"kelly, a", Currency::fromWhole(60), 1}});
    dir.writeFile("employ.dat", staff);

    ASSERT_TRUE(RebuildListFiles(dir.path()).complete());
    // Quinn Dental becomes number 3 because two records stand before it. Those two keep their
    // bytes, including the number 0.
    EXPECT_EQ(dir.readFile("clients.dat"), clients + names({{"Quinn Dental", 3}}));
    // Kelly is already listed, so the stored rate of 60 stays even though the entry line says 45.
    // Only Byrne is added, as record 2.
    EXPECT_EQ(dir.readFile("employ.dat"), staff + employees({{"Byrne, D", Currency::fromWhole(45), 2}}));

    // A second rebuild finds nothing missing.
    const RebuildOutcome again = RebuildListFiles(dir.path());
    ASSERT_TRUE(again.complete());
    for (const ListRebuild& list : again.lists)
        EXPECT_EQ(list.added, 0) << list.file;
    EXPECT_EQ(dir.readFile("clients.dat"), clients + names({{"Quinn Dental", 3}}));
}

// On random entry files the one read gives byte for byte what the line-by-line steps give.
TEST(ListRebuild, AgreesWithTheLineByLineRebuildOnRandomFiles)
{
    // The pool is small so that names repeat often within one file. It includes the empty name, a
    // plain "N/A" that must stay out of the job list, and names longer than the field.
    const std::vector<std::string> pool = {"Acme",
                                           "Brennan & Sons",
                                           "Café Central",
                                           "Müller, Jürgen",
                                           "N/A",
                                           "Quinn Dental",
                                           "",
                                           "x",
                                           "Óg, Seán",
                                           "Harbour Stores Limited Partnership Co", // cut at 30
                                           "Dept. of Finance and Public Exp",
                                           "Walsh, Mary",
                                           "Šimon, Émile",
                                           "Ÿvette Déjà",
                                           "šÉÿ"};
    // Windows-1252 case pairs beyond ASCII, each as UTF-8.
    const std::vector<std::pair<std::string, std::string>> pairs = {{"é", "É"}, {"š", "Š"}, {"ÿ", "Ÿ"}, {"à", "À"}};
    auto respell = [&pairs](std::mt19937& rng, std::string name) {
        // Mixed case, the accented letters too, and padding.
        for (const auto& [lower, upper] : pairs)
            for (const std::string* from : {&lower, &upper}) {
                const std::string& to = from == &lower ? upper : lower;
                // The search goes on behind the letter just looked at, so a replaced letter is not
                // met again in the same pass. Both letters of each pair take two bytes in UTF-8,
                // so the step is right whether or not the letter was replaced.
                for (std::size_t at = name.find(*from); at != std::string::npos; at = name.find(*from, at + to.size()))
                    if (rng() % 2 == 0)
                        name.replace(at, from->size(), to);
            }
        for (char& ch : name)
            if (std::isalpha(static_cast<unsigned char>(ch)) && rng() % 3 == 0)
                ch = static_cast<char>(std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch)
                                                                                    : std::toupper(ch));
        return std::string(rng() % 3, ' ') + name + std::string(rng() % 3, ' ');
    };
    // The seed settles the data, and each failure message names it, so a failing case can be run
    // again by itself. Every tenth seed makes a file of just one line; the others have 0 to 119.
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&] { return respell(rng, pool[rng() % pool.size()]); };
        std::vector<EntryRecord> lines;
        const std::size_t count = seed % 10 == 0 ? 1 : rng() % 120;
        // Half the lines have no job, and the rates are 0, 12.5, 25 or 37.5, so about a quarter of
        // the lines are invoices.
        for (std::size_t i = 0; i < count; ++i)
            lines.push_back(
                line(pick(), pick(), pick(), rng() % 2 ? " N/A" : pick(), static_cast<double>(rng() % 4) * 12.5));
        // Up to three records that are there beforehand. They may repeat a name and carry numbers
        // that are not their positions, and neither may be corrected by the rebuild.
        std::vector<NameRecord> prefilled;
        for (std::size_t i = rng() % 4; i > 0; --i)
            prefilled.push_back(NameRecord{pick(), static_cast<std::int16_t>(rng() % 3)});
        std::vector<EmployeeRecord> prefilledStaff;
        for (std::size_t i = rng() % 3; i > 0; --i)
            prefilledStaff.push_back(EmployeeRecord{pick(), Currency::fromWhole(rng() % 90), 0});

        test::TempDir fast, plain;
        // Both folders start with the same bytes. category.dat is not written to either, so that
        // list is always built from nothing.
        for (const test::TempDir* dir : {&fast, &plain}) {
            dir->writeFile("time01.hvt", entries(lines));
            for (const char* file : {"clients.dat", "jobnames.dat"})
                dir->writeFile(file, names(prefilled));
            dir->writeFile("employ.dat", employees(prefilledStaff));
        }
        if (count == 0)
            continue; // nothing to rebuild; covered by the "not found" case
        ASSERT_TRUE(RebuildListFiles(fast.path()).complete()) << "seed " << seed;
        plainRebuild(plain.path());
        for (const char* file : kListFiles)
            ASSERT_EQ(fast.readFile(file), plain.readFile(file)) << file << ", seed " << seed;
    }
}

// Hundreds of names, each spelled a few ways, under item numbers that follow the names only
// loosely (one number under many names, one name under several numbers), so that names are
// found again through their numbers, through the table of every spelling, and after being
// pushed out of a number's recent spellings.
TEST(ListRebuild, AgreesWithTheLineByLineRebuildWhenNumbersFollowNamesLoosely)
{
    for (unsigned seed = 1; seed <= 1; ++seed) {
        std::mt19937 rng(seed);
        // Gives name k in one of four spellings: "Name 7", "NAME 7", and each of them with a space
        // in front.
        const auto spelled = [&](int k) {
            std::string name = "Name " + std::to_string(k);
            if (rng() % 5 == 0)
                name = upperText(name);
            return std::string(rng() % 2, ' ') + name;
        };
        std::vector<EntryRecord> lines;
        for (int i = 0; i < 700; ++i) {
            // 700 lines over 400 possible names, so some names come back several times and others
            // hardly at all. The categories use k % 40 and repeat far more.
            const int k = static_cast<int>(rng() % 400);
            EntryRecord e = line(spelled(k), spelled(k), spelled(k % 40), rng() % 3 ? " N/A" : spelled(k),
                                 static_cast<double>(rng() % 3) * 20);
            // Three times in four the number is k % 9, which names 4 and 13 share; otherwise it is
            // anything from 0 to 599, so one name turns up under several numbers.
            const auto number = [&] { return static_cast<std::int16_t>(rng() % 4 ? k % 9 : rng() % 600); };
            // Each field draws its own number, so the four numbers on a line need not agree even
            // though the names share one k.
            e.EmployeeNo = number();
            e.ClientNo = number();
            e.CategoryNo = number();
            e.JobNo = number();
            lines.push_back(e);
        }
        test::TempDir fast, plain;
        for (const test::TempDir* dir : {&fast, &plain})
            dir->writeFile("time01.hvt", entries(lines));
        ASSERT_TRUE(RebuildListFiles(fast.path()).complete()) << "seed " << seed;
        plainRebuild(plain.path());
        for (const char* file : kListFiles)
            ASSERT_EQ(fast.readFile(file), plain.readFile(file)) << file << ", seed " << seed;
    }
}

// A large entry file is read a block at a time, a block ahead: names first met anywhere in it,
// across every block and at its very end, are all found, in order; a read failing in any of
// its first blocks rebuilds nothing.
TEST(ListRebuild, NamesAnywhereInALargeFileAreFoundAndAFailedReadRebuildsNothing)
{
    // Not a multiple of kEvery, so the last line brings a new name of its own: nine lines have
    // special names, 5000 to 40000 in steps of 5000, and then 40003.
    constexpr int kLines = 40'003;
    constexpr int kEvery = 5'000;
    std::vector<EntryRecord> lines;
    std::vector<NameRecord> clients{{"Client 0", 1}};
    std::vector<EmployeeRecord> staff;
    for (int i = 1; i <= kLines; ++i) {
        const bool special = i % kEvery == 0 || i == kLines;
        const std::string n = special ? std::to_string(i) : "0";
        lines.push_back(line("Staff " + n, "Client " + n, "Audit", " N/A", special ? i % 90 : 40));
        if (special) {
            // The size before the push plus one is the new record's position: "Client 5000"
            // follows "Client 0" as number 2.
            clients.push_back({"Client " + n, static_cast<std::int16_t>(clients.size() + 1)});
            // Put in at the front, because the employee list runs from the newest line to the
            // oldest.
            staff.insert(staff.begin(), EmployeeRecord{"Staff " + n, Currency::fromWhole(i % 90), 0});
        }
    }
    // Newest line first: Staff 0's newest line is the last but one.
    staff.insert(staff.begin() + 1, EmployeeRecord{"Staff 0", Currency::fromWhole(40), 0});
    // Numbered only now, since each insertion at the front moved the others along.
    for (std::size_t k = 0; k < staff.size(); ++k)
        staff[k].Number = static_cast<std::int16_t>(k + 1);

    test::TempDir dir;
    dir.writeFile("time01.hvt", entries(lines));
    ASSERT_TRUE(RebuildListFiles(dir.path()).complete());
    EXPECT_EQ(dir.readFile("clients.dat"), names(clients));
    EXPECT_EQ(dir.readFile("employ.dat"), employees(staff));
    EXPECT_EQ(dir.readFile("category.dat"), names({{"Audit", 1}}));

    for (const int failing : {1, 2, 3}) {
        test::TempDir failed;
        failed.writeFile("time01.hvt", entries(lines));
        RebuildOutcome outcome;
        {
            // Atomic because the file is read a block ahead, so the reads need not all happen on
            // the thread that runs the test.
            std::atomic<int> reads = 0;
            // Counts the read steps only, and fails just the one whose turn it is: with failing =
            // 2, the first read succeeds and the second does not.
            test::FaultScope fault([&](RecordIoStep s) { return s == RecordIoStep::Read && ++reads == failing; });
            outcome = RebuildListFiles(failed.path());
        }
        // The fault has ended with the inner scope, so these checks work with ordinary file access
        // again.
        EXPECT_EQ(outcome.entryFile, FileStatus::Failed) << failing;
        EXPECT_TRUE(outcome.lists.empty()) << failing;
        for (const char* file : kListFiles)
            EXPECT_FALSE(std::filesystem::exists(failed / file)) << file << ", read " << failing;
    }
}

// A list whose append fails gains none of its missing names; its file is as it was.
TEST(ListRebuild, AListWhoseAppendFailsGainsNoneOfItsNames)
{
    test::TempDir dir;
    dir.writeFile("time01.hvt", entries({line("Kelly, A", "Acme", "Audit", " N/A"), line("Byrne, D", "Quinn", "Tax", "VAT"),
                                        line("Walsh, M", "Brennan", "Audit", " N/A")}));
    // Every list already holds one record and lacks at least one name: clients Acme and Brennan,
    // categories Audit and Tax, jobs VAT, employees Byrne and Walsh. Each of the four therefore
    // has to write, and each must fail.
    const std::string before = names({NameRecord{"Quinn", 1}});
    for (const char* file : {"clients.dat", "category.dat", "jobnames.dat"})
        dir.writeFile(file, before);
    dir.writeFile("employ.dat", employees({EmployeeRecord{"Kelly, A", Currency::fromWhole(40), 1}}));
    const std::string staffBefore = dir.readFile("employ.dat");
    RebuildOutcome outcome;
    {
        // With only a step given, the writes of all four lists fail, not just one of them.
        test::FaultScope fault(RecordIoStep::Write);
        outcome = RebuildListFiles(dir.path());
    }
    ASSERT_EQ(outcome.lists.size(), 4u);
    for (const ListRebuild& list : outcome.lists) {
        EXPECT_EQ(list.status, FileStatus::Failed) << list.file;
        EXPECT_EQ(list.added, 0) << list.file;
    }
    for (const char* file : {"clients.dat", "category.dat", "jobnames.dat"})
        EXPECT_EQ(dir.readFile(file), before) << file;
    EXPECT_EQ(dir.readFile("employ.dat"), staffBefore);
    // Once writes work again, the next rebuild adds them all.
    ASSERT_TRUE(RebuildListFiles(dir.path()).complete());
    std::vector<NameRecord> clients;
    ASSERT_EQ(readAllRecords(dir / "clients.dat", clients), FileStatus::Ok);
    ASSERT_EQ(clients.size(), 3u);
    // The names come after the existing Quinn in the order of the entry lines, as if the failed
    // attempt had not happened.
    EXPECT_EQ(trimSpaces(clients[1].Name), "Acme");
    EXPECT_EQ(trimSpaces(clients[2].Name), "Brennan");
}

// A data folder with one entry line, and an installation folder for the stored option.
class RebuildRun : public ::testing::Test {
protected:
    // The lists live in one folder and the stored option in another, so a test can tell which of
    // the two was written.
    RebuildRun()
    {
        dir.writeFile("time01.hvt", entries({line("Kelly, A", "Acme", "Audit", " N/A")}));
        state.ProgramFolder = install.path();
    }
    test::TempDir dir;
    test::TempDir install;
    ProgramState state;
    test::ScriptedModal modal;
};

TEST_F(RebuildRun, AListHeldElsewhereIsLeftAsItIsAndTheOthersAreRebuilt)
{
    const std::string categories = names({{"Tax", 1}});
    dir.writeFile("category.dat", categories);
    {
        // The holder lives only in this inner scope: the file has to be free again before its
        // bytes are compared below.
        test::FileHolder holder(dir / "category.dat");
        ASSERT_TRUE(holder.holding());
        const RebuildOutcome outcome = RunListRebuild(state, modal, dir.path());
        EXPECT_FALSE(outcome.complete());
        ASSERT_EQ(outcome.lists.size(), 4u);
        // The second of the four lists is the categories. The lists after it must still be worked
        // through.
        EXPECT_EQ(outcome.lists[1].status, FileStatus::InUse);
    }
    EXPECT_EQ(dir.readFile("clients.dat"), names({{"Acme", 1}}));
    EXPECT_EQ(dir.readFile("category.dat"), categories);
    // The only entry line has no job, so this list counts as rebuilt while remaining empty.
    EXPECT_EQ(dir.readFile("jobnames.dat"), "");
    EXPECT_EQ(dir.readFile("employ.dat"), employees({{"Kelly, A", Currency::fromWhole(45), 1}}));

    // The warning before the rebuild and the report after it.
    ASSERT_EQ(modal.messages.size(), 2u);
    const MessageRequest& told = modal.lastMessage();
    EXPECT_EQ(told.text, "The rebuild is incomplete.\n\n"
                         "Rebuilt: the client file, the job file and the employee file.\n"
                         "Not rebuilt: the category file ('category.dat' is being used by another user).\n\n"
                         "Nothing that was already in these files has been changed. Try again in a few moments. "
                         "Names already in a file are not added again.");
    EXPECT_EQ(told.title, "Rebuild");
    EXPECT_EQ(told.icon, MsgIcon::Exclamation);
    // The rebuilt lists have new record numbers, so reports match by name from now on.
    EXPECT_TRUE(state.ExactNameOnly);
    EXPECT_TRUE(loadExactNameOnly(install.path()));

    // Once the file is free, F10 again completes the lists without repeating a name.
    ASSERT_TRUE(RunListRebuild(state, modal, dir.path()).complete());
    // "Audit" is added as number 2, behind the "Tax" that was there all along.
    EXPECT_EQ(dir.readFile("category.dat"), categories + names({{"Audit", 2}}));
    EXPECT_EQ(dir.readFile("clients.dat"), names({{"Acme", 1}}));
}

TEST_F(RebuildRun, AnEntryFileHeldElsewhereRebuildsNothing)
{
    test::FileHolder holder(dir / "time01.hvt");
    ASSERT_TRUE(holder.holding());

    const RebuildOutcome outcome = RunListRebuild(state, modal, dir.path());
    EXPECT_EQ(outcome.entryFile, FileStatus::InUse);
    EXPECT_TRUE(outcome.lists.empty());
    for (const char* file : kListFiles)
        EXPECT_FALSE(std::filesystem::exists(dir / file)) << file;
    EXPECT_EQ(modal.lastMessage().text, "The rebuild is incomplete: 'time01.hvt' is being used by another user.\n\n"
                                        "No client, employee, category or job file was rebuilt. Try again in a "
                                        "few moments.");
    // No list was touched, so the record numbers still hold and the option must stay as it was.
    EXPECT_FALSE(state.ExactNameOnly);
}

// What waiting cannot mend (here an entry file that is a folder, and a list file that is one)
// is told with the system's reason, and without advice to try again.
TEST_F(RebuildRun, AFailureGivesTheReasonAndNoAdviceToTryAgain)
{
    // The real entry file is set aside under another name while a folder takes its place: a folder
    // can be neither read nor freed by waiting.
    std::filesystem::rename(dir / "time01.hvt", dir / "kept.hvt");
    std::filesystem::create_directory(dir / "time01.hvt");
    RunListRebuild(state, modal, dir.path());
    std::string told = modal.lastMessage().text;
    EXPECT_TRUE(told.starts_with("The rebuild is incomplete: 'time01.hvt' could not be read: ")) << told;
    EXPECT_GT(told.find(".\n\nNo client"), std::string("The rebuild is incomplete: 'time01.hvt' could not be read: ").size()) << told;
    // Without its first letter the search finds both "Try again" and "try again".
    EXPECT_EQ(told.find("ry again"), std::string::npos) << told;

    std::filesystem::remove(dir / "time01.hvt");
    std::filesystem::rename(dir / "kept.hvt", dir / "time01.hvt");
    std::filesystem::create_directory(dir / "category.dat");
    // Emptied so that the search below cannot find the report of the first run.
    modal.messages.clear();
    RunListRebuild(state, modal, dir.path());
    // If no text matches, this stays empty and the check for "Not rebuilt" fails, where otherwise
    // the old text would be tested again.
    told.clear();
    for (const std::string& t : modal.texts())
        if (t.starts_with("The rebuild is incomplete."))
            told = t;
    EXPECT_NE(told.find("Not rebuilt: the category file ('category.dat' could not be read or written: "),
              std::string::npos) << told;
    EXPECT_EQ(told.find("ry again"), std::string::npos) << told;
}

// F10 holds the entry file and all four lists while it works, but none while a message is up.
TEST_F(RebuildRun, NoFileIsHeldWhileAMessageIsUp)
{
    std::vector<std::string> heldWhileShown;
    modal.onMessage = [&](const MessageRequest&) {
        // Runs while a message is up and tries to take each file. The holder is a temporary that
        // lets go at the end of the condition, so the rebuild can open the files afterwards.
        for (const char* file : {"time01.hvt", "clients.dat", "category.dat", "jobnames.dat", "employ.dat"})
            if (!test::FileHolder(dir / file).holding())
                heldWhileShown.push_back(file);
    };
    ASSERT_TRUE(RunListRebuild(state, modal, dir.path()).complete());
    EXPECT_EQ(modal.messages.size(), 2u);
    // The part after << is evaluated only when the check fails, and then the vector has a first
    // element.
    EXPECT_TRUE(heldWhileShown.empty()) << heldWhileShown.front();
}

TEST_F(RebuildRun, MessagesOfACompleteRebuildWithThePointerRestoredBeforeEach)
{
    std::vector<int> busyAtMessage;
    // Notes how deep the busy pointer is nested at each message; 0 means the normal pointer is
    // back before the user has to answer.
    modal.onMessage = [&](const MessageRequest&) { busyAtMessage.push_back(modal.busyDepth); };

    ASSERT_TRUE(RunListRebuild(state, modal, dir.path()).complete());
    ASSERT_EQ(modal.messages.size(), 2u);
    EXPECT_EQ(modal.messages[0].text, "Main file needs to be renamed as 'time01.hvt' - Rebuilding client, employee, "
                                      "category and job files. This may take a moment. Click on OK to continue.");
    EXPECT_EQ(modal.messages[0].title, "Rebuild");
    EXPECT_EQ(modal.messages[0].buttons, MsgButtons::OkCancel); // a key pressed by mistake can be taken back
    EXPECT_EQ(modal.messages[1].text, "Client, employee, category and job files rebuilt.");
    EXPECT_EQ(modal.messages[1].title, "Horavia");
    EXPECT_EQ(modal.messages[1].icon, MsgIcon::Information);
    EXPECT_EQ(busyAtMessage, (std::vector<int>{0, 0}));
    // The pointer turns busy once for the whole rebuild and not once for each list.
    EXPECT_EQ(modal.busyCalls, 1);
    EXPECT_TRUE(state.ExactNameOnly);
    EXPECT_TRUE(loadExactNameOnly(install.path()));
}

TEST(ListRebuild, MissingOrEmptyEntryFileIsNotFoundAndLeavesAnEmptyOne)
{
    for (const bool present : {false, true}) {
        test::TempDir dir;
        test::TempDir install;
        // One byte short of a record, so the file exists but holds no complete line and is treated
        // just like an absent one.
        if (present)
            dir.writeFile("time01.hvt", std::string(EntryRecord::kLength - 1, 'x')); // not one whole line
        ProgramState state;
        state.ProgramFolder = install.path();
        test::ScriptedModal modal;

        const RebuildOutcome outcome = RunListRebuild(state, modal, dir.path());
        EXPECT_TRUE(outcome.entryFileEmpty);
        ASSERT_EQ(modal.messages.size(), 2u);
        EXPECT_EQ(modal.lastMessage().text, "'time01.hvt' not found.");
        EXPECT_EQ(modal.lastMessage().title, "Not found");
        EXPECT_EQ(modal.lastMessage().icon, MsgIcon::Exclamation);
        EXPECT_EQ(modal.busyDepth, 0);
        EXPECT_TRUE(std::filesystem::exists(dir / "time01.hvt"));
        // The size is checked only where the rebuild itself created the file; in the other case
        // the test had put bytes there.
        if (!present) {
            EXPECT_EQ(std::filesystem::file_size(dir / "time01.hvt"), 0u);
        }
        for (const char* file : kListFiles)
            EXPECT_FALSE(std::filesystem::exists(dir / file)) << file;
        EXPECT_FALSE(state.ExactNameOnly);
        // With nothing rebuilt the option is not merely off: no settings file is written at all.
        EXPECT_FALSE(std::filesystem::exists(install / kSettingsFile));
    }
}

TEST(AboutBox, F9ShowsItsMessageOnceUntilTheMainWindowReloads)
{
    ProgramState state;
    test::ScriptedModal modal;
    ShowMarkedItemsAgain(state, modal);
    ShowMarkedItemsAgain(state, modal);
    // The flag set by the first call also keeps the second one silent, so one message is expected
    // for two calls.
    EXPECT_TRUE(state.ShowMarkedItems);
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_EQ(modal.lastMessage().text, "For the remainder of this session (until you exit out of the program) any "
                                        "items previously marked will now appear in the reports.");
    EXPECT_EQ(modal.lastMessage().title, "Help");

    state.ShowMarkedItems = false; // what loading the main window does
    ShowMarkedItemsAgain(state, modal);
    EXPECT_EQ(modal.messages.size(), 2u);
}

TEST(AboutBox, ExactNameOptionIsStoredAndAFailedStoreIsReported)
{
    test::TempDir install;
    ProgramState state;
    state.ProgramFolder = install.path();
    test::ScriptedModal modal;
    SetExactNameOnly(state, modal, true);
    EXPECT_TRUE(loadExactNameOnly(install.path()));
    SetExactNameOnly(state, modal, false);
    EXPECT_FALSE(loadExactNameOnly(install.path()));
    EXPECT_TRUE(modal.messages.empty());

    // A folder that does not exist makes the store fail. ProgramFolder is still there, so the
    // failure also shows that InstallationFolder is the one used once it is set.
    state.InstallationFolder = install / "gone";
    SetExactNameOnly(state, modal, true);
    EXPECT_TRUE(state.ExactNameOnly) << "holds for this run";
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_NE(modal.lastMessage().text.find("could not be saved"), std::string::npos);
    // The system's reason follows the message.
    const std::string& told = modal.lastMessage().text;
    const std::size_t reason = told.find("It applies until the program ends.\r\r");
    EXPECT_NE(reason, std::string::npos) << told;
    // The text has to run on beyond this sentence, so an empty reason would fail the check.
    EXPECT_GT(told.size(), reason + std::string("It applies until the program ends.\r\r").size()) << told;
    EXPECT_EQ(modal.lastMessage().icon, MsgIcon::Exclamation);
}

TEST(AboutBox, AnOptionThatCouldNotTakeItsFileNameIsReportedAsNotSaved)
{
    test::TempDir install;
    // A folder under the name of the settings file keeps any file from taking that name.
    std::filesystem::create_directory(install / kSettingsFile);
    ProgramState state;
    state.ProgramFolder = install.path();
    test::ScriptedModal modal;
    SetExactNameOnly(state, modal, true);
    ASSERT_EQ(modal.messages.size(), 1u);
    EXPECT_NE(modal.lastMessage().text.find("could not be saved"), std::string::npos);
    // The new contents must not be left lying under the ".new" name once the store has failed.
    EXPECT_FALSE(std::filesystem::exists(install / (std::string(kSettingsFile) + ".new")));
}

TEST(AboutBox, PathsInMessagesUseTheSystemsSeparators)
{
    // A program folder as the toolkit gives it, with forward slashes.
    ProgramState state;
    state.ProgramFolder = "C:/Horavia";
#ifdef _WIN32
    // Only Windows turns the slashes round; elsewhere the folder is shown exactly as it was given.
    const std::string folder = "C:\\Horavia", page = "C:\\Horavia\\help.html";
#else
    const std::string folder = "C:/Horavia", page = "C:/Horavia/help.html";
#endif
    const BundledPage found = FindBundledPage(state, kGuidePage);
    // The brackets here and the quotes below are part of the search, so the whole path must match
    // and not just its beginning.
    EXPECT_NE(found.missingText.find("(" + folder + ")"), std::string::npos) << found.missingText;
    EXPECT_NE(BrowserFailedText(found.path).find("'" + page + "'"), std::string::npos) << BrowserFailedText(found.path);
}

TEST(AboutBox, VersionLineIsTheBuildsVersionWithoutLeadingSpaces)
{
    // The about box shows this same text in Label1, so a new version number has to be entered in
    // the dialog's test as well.
    EXPECT_EQ(AboutVersionText(), "v2011.0.0");
}
