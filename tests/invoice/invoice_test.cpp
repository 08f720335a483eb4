/*
 * Follows invoice lines from the entry session into the batch and on to the bytes of the entry
 * file. AddLine checks the session and the line, and either gives one message and the field to
 * return to or adds the line with its charge negated. At posting, PostBatch asks a callback for
 * each line's record, which invoiceRecord builds from the session, the line number and the client.
 * Employee, category and date therefore have to be set in the session before the line is added.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "invoice/invoice.h"
#include "records/itemtext.h"
#include "scriptedmodal.h"
#include "tempdir.h"
#include "timesheet/choosers.h"
#include "timesheet/posting.h"

using namespace horavia;

namespace {

// Passes every check as it stands, so a test can spoil one thing and know what caused the message.
// The numbers 3, 1 and 2 come back in the record bytes.
EntrySession readySession()
{
    EntrySession s;
    DefaultEntryDate(s.date, {2024, 6, 15});
    s.clientNo = 3;
    s.employeeNo = 1;
    s.categoryNo = 2;
    return s;
}

InvoiceLine lineFor(const char* employee, const std::string& amount)
{
    return InvoiceLine{ItemText(employee, 1), ItemText("Fees", 2), kNoJobItem, amount};
}

// s may have at most 30 characters; a longer one would make the unsigned subtraction wrap.
std::string padded(const std::string& s)
{
    return s + std::string(30 - s.size(), ' ');
}
// Low byte first: 3 becomes the bytes 03 00.
std::string i16(std::int16_t v)
{
    return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}
std::string cur(std::int64_t raw)
{
    std::string b(8, '\0');
    std::memcpy(b.data(), &raw, 8); // little-endian host
    return b;
}

} // namespace

TEST(InvoiceLine, ChecksComeClientFirstAndWantAnAmount)
{
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to plain function pointers.
        void (*spoil)(EntrySession&, InvoiceLine&);
        const char* message;
        EntryField focus;
    };
    // Where client and employee are both missing, the client is asked for. Text that is no number
    // counts as a missing amount. -1e16 would need 1e20 raw units, beyond 64 bits.
    const Case cases[] = {
        {"no date", [](EntrySession& s, InvoiceLine&) { s.date.entryDate = {}; }, "Please select date",
         EntryField::DateBox},
        {"no client, no employee", [](EntrySession& s, InvoiceLine&) { s.clientNo = s.employeeNo = 0; },
         "Please choose client", EntryField::ClientChooser},
        {"no employee", [](EntrySession& s, InvoiceLine&) { s.employeeNo = 0; }, "Please choose employee",
         EntryField::EmployeeChooser},
        {"no category", [](EntrySession& s, InvoiceLine&) { s.categoryNo = 0; }, "Please choose category",
         EntryField::CategoryChooser},
        {"amount empty", [](EntrySession&, InvoiceLine& l) { l.amount = ""; }, "Please enter amount",
         EntryField::AmountBox},
        {"amount abc", [](EntrySession&, InvoiceLine& l) { l.amount = "abc"; }, "Please enter amount",
         EntryField::AmountBox},
        {"31 February", [](EntrySession& s, InvoiceLine&) { s.date.dayText = "31", s.date.monthText = "02"; },
         "Invalid Date", EntryField::DateBox},
        {"a date typed with a space", [](EntrySession& s, InvoiceLine&) { s.date.dayText = "1 "; }, "Invalid Date",
         EntryField::DateBox},
        {"amount 1e300", [](EntrySession&, InvoiceLine& l) { l.amount = "1e300"; },
         "The amount is too large to be stored. Please enter a smaller number.", EntryField::AmountBox},
        {"amount -1e16", [](EntrySession&, InvoiceLine& l) { l.amount = "-1e16"; },
         "The amount is too large to be stored. Please enter a smaller number.", EntryField::AmountBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedModal modal;
        EntrySession s = readySession();
        InvoiceLine line = lineFor("Ann", "10");
        c.spoil(s, line);
        const AddLineResult r = AddLine(s, line, modal);
        EXPECT_FALSE(r.added);
        EXPECT_EQ(r.focus, c.focus);
        // Exactly one message: the first failed check ends the attempt, and the batch stays empty.
        EXPECT_EQ(modal.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(s.batch.count(), 0);
    }
}

// The row keeps the text as typed while the charge has its sign turned, so -40 becomes 40. Rows
// and lines count from 1.
TEST(InvoiceLine, ANegativeAmountIsAPositiveCharge)
{
    test::ScriptedModal modal;
    EntrySession s = readySession();
    const AddLineResult r = AddLine(s, lineFor("Ann", "-40"), modal);
    ASSERT_TRUE(r.added);
    EXPECT_EQ(r.focus, EntryField::EmployeeChooser);
    EXPECT_EQ(s.batch.row(1).shown, "-40");
    EXPECT_EQ(s.batch.line(1).charge, Currency::fromWhole(40));
    EXPECT_EQ(invoiceRecord(s, 1, ItemText("C", 3)).Charge, Currency::fromWhole(40));
}

TEST(InvoicePosting, TwoLinesForOneClientArePostedLastFirstByteForByte)
{
    test::TempDir dir;
    dir.enter();
    test::ScriptedModal modal;
    ProgramState state;
    state.EntryFileName = "time01.hvt";
    EntrySession s = readySession();
    s.employeeNo = 1;
    ASSERT_TRUE(AddLine(s, InvoiceLine{ItemText("A", 1), ItemText("Fees", 2), kNoJobItem, "250.5"}, modal).added);
    // Changed before the second AddLine so that each line keeps its own employee number.
    s.employeeNo = 2;
    ASSERT_TRUE(AddLine(s, InvoiceLine{ItemText("B", 2), ItemText("Fees", 2), kNoJobItem, "100"}, modal).added);
    EXPECT_EQ(s.batch.row(1).shown, "250.5");
    EXPECT_EQ(s.batch.row(2).shown, "100");
    EXPECT_EQ(s.batch.total(), "350.50");

    const std::string client = ItemText("C", 3);
    ASSERT_EQ(PostBatch(s.batch, state, modal, [&](int n) { return invoiceRecord(s, n, client); }),
              PostOutcome::Posted);
    EXPECT_TRUE(modal.messages.empty());
    // Lays out one 230-byte record: the fields take 192 bytes and 38 zero bytes fill the rest.
    // Amounts are in ten-thousandths, so 250.5 is stored as -2505000.
    auto expected = [](std::int16_t employeeNo, const char* employee, std::int64_t charge) {
        return cur(20240615LL * 10000) + i16(employeeNo) + padded(employee) + i16(3) + padded("C") + i16(2) +
               padded("Fees") + padded("Invoice") + cur(0) + cur(0) + cur(charge) + i16(0) + padded(" N/A") + i16(0) +
               std::string(38, '\0');
    };
    // The second line comes first in the file.
    EXPECT_EQ(dir.readFile("time01.hvt"), expected(2, "B", -1000000) + expected(1, "A", -2505000));
    EXPECT_EQ(s.batch.count(), 0);
}
