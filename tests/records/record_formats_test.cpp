// The four record layouts, byte for byte: what other installations on the same share read.
#include <gtest/gtest.h>

#include "bytes.h"
#include "records/recordfile.h"
#include "records/records.h"
#include "records/text.h"
#include "tempdir.h"

using namespace horavia;
using test::hexBytes;
using test::Layout;
using test::spacePadded;

namespace {

// Built from a count, since a string made from a literal would end at its first zero byte. These
// 38 bytes take the record from offset 192 to its full 230.
const std::string kZeros38(38, '\0');

// An invoice of 250.5 for client 4, as the invoice form posts it.
EntryRecord invoiceLine()
{
    // Rate, Hours, Marked and Reserved are not set and must come out as zeros. The charge of an
    // invoice is negative, and the space in front of "N/A" is part of the stored text.
    EntryRecord r;
    r.EntryDate = dateToCurrency(Date{2005, 1, 31});
    r.EmployeeNo = 2;
    r.EmployeeName = "Murphy, J";
    r.ClientNo = 4;
    r.ClientName = "Acme Ltd";
    r.CategoryNo = 1;
    r.CategoryName = "Audit";
    r.Comment = "Invoice";
    r.Charge = -Currency::fromDouble(250.5);
    r.JobNo = 0;
    r.JobName = " N/A";
    return r;
}

std::string invoiceLineBytes()
{
    // Numbers are little-endian and amounts are 64-bit integers in ten-thousandths: -250.5 becomes
    // -2505000, in two's complement D8 C6 D9 FF and so on. The date is an amount as well, 20050131
    // times 10000. Text takes 30 bytes, filled up with spaces.
    return Layout()
        .at(0, hexBytes("30 32 CF AE 2E 00 00 00")) // 20050131
        .at(8, hexBytes("02 00"))
        .at(10, spacePadded("Murphy, J"))
        .at(40, hexBytes("04 00"))
        .at(42, spacePadded("Acme Ltd"))
        .at(72, hexBytes("01 00"))
        .at(74, spacePadded("Audit"))
        .at(104, spacePadded("Invoice"))
        .at(134, hexBytes("00 00 00 00 00 00 00 00"))
        .at(142, hexBytes("00 00 00 00 00 00 00 00"))
        .at(150, hexBytes("D8 C6 D9 FF FF FF FF FF")) // -2505000
        .at(158, hexBytes("00 00"))
        .at(160, spacePadded(" N/A"))
        .at(190, hexBytes("00 00"))
        .at(192, kZeros38)
        .bytes();
}

} // namespace

TEST(RecordFormats, EmployeeMurphyAt45_5IsRecordOneOfTheFile)
{
    test::TempDir dir;
    std::int64_t number = 0;
    // The file is not there yet: the append creates it, and record numbers start at 1.
    ASSERT_EQ(appendRecord(dir / "employ.dat", EmployeeRecord{"Murphy, J", Currency::fromDouble(45.5), 1}, &number),
              FileStatus::Ok);
    EXPECT_EQ(number, 1);
    // 30 bytes of name, 8 of rate and 2 of number make 40 bytes, with no gaps between them.
    const std::string expected = Layout()
                                     .at(0, spacePadded("Murphy, J"))
                                     .at(30, hexBytes("58 F1 06 00 00 00 00 00")) // 455000
                                     .at(38, hexBytes("01 00"))
                                     .bytes();
    EXPECT_EQ(dir.readFile("employ.dat"), expected);

    // Decoding keeps the padding, so the name is trimmed before it is compared.
    const EmployeeRecord back = decodeEmployee(expected);
    EXPECT_EQ(trimSpaces(back.Name), "Murphy, J");
    EXPECT_EQ(back.Rate.raw, 455000);
    EXPECT_EQ(back.Number, 1);
}

TEST(RecordFormats, InvoiceLineEncodesAndDecodesByteExact)
{
    const std::string expected = invoiceLineBytes();
    // An assertion, because a wrong length would make every comparison after it meaningless.
    ASSERT_EQ(expected.size(), EntryRecord::kLength);
    EXPECT_EQ(encode(invoiceLine()), expected);

    const EntryRecord r = decodeEntry(expected);
    EXPECT_EQ(r.EntryDate.raw, 200501310000);
    EXPECT_EQ(r.EmployeeNo, 2);
    EXPECT_EQ(r.EmployeeName, spacePadded("Murphy, J")); // as stored, padding kept
    EXPECT_EQ(r.ClientNo, 4);
    EXPECT_EQ(trimSpaces(r.ClientName), "Acme Ltd");
    EXPECT_EQ(r.CategoryNo, 1);
    EXPECT_EQ(trimSpaces(r.CategoryName), "Audit");
    EXPECT_TRUE(r.isInvoice());
    EXPECT_EQ(r.Rate.raw, 0);
    EXPECT_EQ(r.Hours.raw, 0);
    EXPECT_EQ(r.Charge.raw, -2505000);
    EXPECT_EQ(r.JobNo, 0);
    EXPECT_EQ(r.JobName, spacePadded(" N/A"));
    EXPECT_EQ(r.Marked, 0);
    EXPECT_EQ(std::string(r.Reserved.begin(), r.Reserved.end()), kZeros38);
}

TEST(RecordFormats, TimesheetLineOfOneHourTwentyAtRate60)
{
    EntryRecord r;
    r.EntryDate = dateToCurrency(Date{2024, 12, 13});
    r.EmployeeNo = 1;
    r.EmployeeName = "Murphy, J";
    r.Comment = "Year-end queries";
    r.Rate = Currency::fromWhole(60);
    // 1.33333... hours is stored as 13333 ten-thousandths, which is 15 34 in the file.
    r.Hours = Currency::fromDouble(1 + 20 / 60.0);
    // Worked out from the unrounded hours, which gives exactly 80. From the stored 1.3333 it would
    // be 79.998.
    r.Charge = Currency::fromDouble(60 * (1 + 20 / 60.0));
    r.JobName = " N/A";
    const std::string bytes = encode(r);
    ASSERT_EQ(bytes.size(), 230u);
    EXPECT_EQ(bytes.substr(0, 8), hexBytes("D0 FE B3 20 2F 00 00 00"));   // 20241213
    EXPECT_EQ(bytes.substr(134, 8), hexBytes("C0 27 09 00 00 00 00 00")); // 60
    EXPECT_EQ(bytes.substr(142, 8), hexBytes("15 34 00 00 00 00 00 00")); // 1.3333
    EXPECT_EQ(bytes.substr(150, 8), hexBytes("00 35 0C 00 00 00 00 00")); // 80
    EXPECT_EQ(bytes.substr(158, 32), hexBytes("00 00") + spacePadded(" N/A"));
    EXPECT_FALSE(r.isInvoice());
}

TEST(RecordFormats, NameAndLocationRecords)
{
    // Exactly fills the field, so no padding and no terminator stands between the text and the
    // number.
    const std::string thirty = "Brennan Accountancy Services L"; // 30 characters
    ASSERT_EQ(thirty.size(), 30u);
    EXPECT_EQ(encode(NameRecord{thirty, 3}), thirty + hexBytes("03 00"));
    // 32 characters are cut to 30; the number must stay at offset 30 and not be pushed along by
    // the longer text.
    EXPECT_EQ(encode(NameRecord{thirty + "td", 0}), thirty + hexBytes("00 00"));
    // A list record that was renamed carries 0; one written by another program a negative number.
    EXPECT_EQ(decodeName(spacePadded("Audit") + hexBytes("FE FF")).Number, -2);

    // 15 characters, the 0F 00 stored behind the 200 bytes of path. A reader cuts the path by this
    // length rather than by trimming it.
    const std::string path = "C:\\Horavia\\Data";
    const std::string stored = Layout().at(0, spacePadded(path, 200)).at(200, hexBytes("0F 00")).bytes();
    EXPECT_EQ(encode(LocationRecord{path, 15}), stored);
    const LocationRecord back = decodeLocation(stored);
    EXPECT_EQ(back.PathLength, 15);
    EXPECT_EQ(back.Path.substr(0, static_cast<std::size_t>(back.PathLength)), path);
}

TEST(RecordFormats, ReservedBytesSurviveARewrite)
{
    // A line as another installation might have left it, with something in Reserved.
    std::string original = invoiceLineBytes();
    // The bytes run from A0 to C5, each one different, so a shifted or partly copied field would
    // show as well as a cleared one.
    for (std::size_t i = 0; i < 38; ++i)
        original[192 + i] = static_cast<char>(0xA0 + i);
    test::TempDir dir;
    dir.writeFile("time01.hvt", original + original);

    TypedRecordFile<EntryRecord> f;
    ASSERT_EQ(f.open(dir / "time01.hvt"), FileStatus::Ok);
    // Records count from 1, so this is the second of the two.
    EntryRecord r = f.read(2).value();
    r.Marked = 1;
    ASSERT_TRUE(f.write(2, r));
    // Closed before the file is read back, so the comparison sees what was really written.
    f.close();

    std::string expected = original;
    // Only the low byte of Marked at offset 190 may differ; the first record must not change at
    // all.
    expected[190] = 1;
    EXPECT_EQ(dir.readFile("time01.hvt"), original + expected);
}

TEST(RecordFormats, UnfilledTextFieldsStayZeroBytes)
{
    // A record whose text fields no writer filled: zero bytes, which readers keep.
    std::string bytes(EntryRecord::kLength, '\0');
    // A zero byte is not a space: trimming leaves it, and encoding must not turn it into padding,
    // or a mere rewrite would change the file.
    const EntryRecord r = decodeEntry(bytes);
    EXPECT_EQ(r.ClientName, std::string(30, '\0'));
    EXPECT_EQ(trimSpaces(r.ClientName), std::string(30, '\0'));
    EXPECT_EQ(encode(r), bytes);
}

TEST(RecordFormats, ShortInputDecodesAsIfZeroFilled)
{
    const std::string whole = invoiceLineBytes();
    // The cut at 50 falls inside ClientName, which starts at 42: its 8 bytes "Acme Ltd" remain,
    // the other 22 read as zeros, and so does every field behind it.
    const EntryRecord cut = decodeEntry(std::string_view(whole).substr(0, 50));
    EXPECT_EQ(cut.EmployeeName, spacePadded("Murphy, J"));
    EXPECT_EQ(cut.ClientName, spacePadded("Acme Ltd", 8) + std::string(22, '\0'));
    EXPECT_EQ(cut.Charge.raw, 0);
}

TEST(RecordFormats, DecodingIntoAReusedRecordLeavesNothingOfThePreviousOne)
{
    EntryRecord wide = invoiceLine();
    wide.EmployeeName = "Müller, Jürgen";
    wide.Comment = "Überprüfung der Bücher – Café";
    // A byte that the plain record does not have in Reserved, so anything left over from this
    // record is seen.
    wide.Reserved.fill('\x7F');
    wide.Marked = 1;
    const std::string wideBytes = encode(wide);
    const std::string plainBytes = invoiceLineBytes();

    // Plain after accented, accented after plain, each must equal a fresh decode.
    EntryRecord reused;
    // After the first decode into an empty record, the sequence goes through both changes,
    // accented to plain and plain to accented.
    for (const std::string* bytes : {&wideBytes, &plainBytes, &wideBytes, &plainBytes}) {
        decodeEntry(*bytes, reused);
        EXPECT_EQ(encode(reused), *bytes);
        EXPECT_EQ(reused.EmployeeName, decodeEntry(*bytes).EmployeeName);
        EXPECT_EQ(reused.Comment, decodeEntry(*bytes).Comment);
    }
    // The padding counts characters, not bytes of UTF-8: 14 characters and 16 spaces fill the 30,
    // although each "ü" takes two bytes in memory.
    EXPECT_EQ(decodeEntry(wideBytes).EmployeeName, "Müller, Jürgen" + std::string(16, ' '));
}

TEST(RecordFormats, InvoiceTestIsTheTrimmedComment)
{
    // Spaces around the word are ignored, case is not. "Xnvoice" and " Invoicf" differ from it in
    // the first or last letter only, which catches a comparison that leaves out either end.
    const struct {
        const char* comment;
        bool invoice;
    } cases[] = {
        {"Invoice", true},   {"  Invoice   ", true}, {"invoice", false},
        {"INVOICE", false},  {"Invoice.", false},    {"Invoice 12", false},
        {"", false},         {"Xnvoice", false},     {" Invoicf", false},
    };
    for (const auto& c : cases) {
        EntryRecord r;
        r.Comment = c.comment;
        // The comment goes through the stored form first, so the test runs on text padded to the
        // full field, as it does with real records.
        EXPECT_EQ(decodeEntry(encode(r)).isInvoice(), c.invoice) << '"' << c.comment << '"';
        // The scans' test on the stored bytes answers the same.
        EXPECT_EQ(storedIsInvoice(encode(r).data() + entryoffset::Comment), c.invoice) << '"' << c.comment << '"';
    }
}

TEST(RecordFormats, DatesAreStoredAsYyyymmdd)
{
    EXPECT_EQ(dateToCurrency(Date{2005, 1, 31}).raw, 200501310000);
    EXPECT_EQ(currencyToDate(Currency::fromRaw(200501310000)), (Date{2005, 1, 31}));
    EXPECT_EQ(dateToDdmmyyyy(Date{2005, 1, 31}), "31012005");
    // With the year first, comparing the numbers compares the dates: 20041231 is below 20050101.
    // With the day first it would be 31122004 against 1012005, the wrong way round.
    EXPECT_LT(dateToCurrency(Date{2004, 12, 31}), dateToCurrency(Date{2005, 1, 1}));
}
