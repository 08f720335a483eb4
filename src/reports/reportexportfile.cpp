#include "reportexportfile.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <system_error>

#include <xlsxwriter.h>

#include "records/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace horavia {
namespace fs = std::filesystem;

namespace {

// The library writes numbers with the C library's printf, which follows LC_NUMERIC: under a
// locale with a decimal comma "7.50" would reach the file as "7,50", which no reader takes.
class CNumbers {
public:
    CNumbers()
    {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        m_saved = current ? current : "C";
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumbers() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    std::string m_saved;
};

#ifdef _WIN32

std::string systemText(DWORD code)
{
    return std::system_category().message(static_cast<int>(code));
}

// Reserves a new name: fails when it exists, so two exports never share a temporary file.
bool createNew(const fs::path& name, std::string& reason, bool& exists)
{
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
        reason = systemText(code);
        return false;
    }
    CloseHandle(h);
    return true;
}

bool writeAndFlush(const fs::path& name, std::string_view bytes, std::string& reason)
{
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        reason = systemText(GetLastError());
        return false;
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        ok = WriteFile(h, bytes.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    ok = ok && FlushFileBuffers(h);
    DWORD code = ok ? ERROR_SUCCESS : GetLastError();
    // A share may report a delayed write failure only at the close.
    if (!CloseHandle(h) && ok) {
        ok = false;
        code = GetLastError();
    }
    if (!ok)
        reason = systemText(code);
    return ok;
}

bool putInPlace(const fs::path& from, const fs::path& to, std::string& reason)
{
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    const DWORD code = GetLastError();
    reason = systemText(code);
    // An earlier export still open in a spreadsheet program cannot be replaced, which the system
    // reports as a denied access: say what the user can do about it.
    if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) {
        HANDLE h = CreateFileW(to.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
            reason = "the file is open in another program; close it there and export again";
        else if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    return false;
}

// The library opens the file through the C library's narrow fopen, which reads the name in
// the ANSI code page: the name in that code page when it holds every character, else its
// short (8.3) form, which is plain ASCII where the volume keeps short names.
std::optional<std::string> narrowName(const fs::path& name)
{
    auto inCodePage = [](const std::wstring& wide) -> std::optional<std::string> {
        if (wide.empty())
            return std::string();
        BOOL lossy = FALSE;
        const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, &lossy);
        if (n <= 0 || lossy)
            return std::nullopt;
        std::string out(static_cast<std::size_t>(n), '\0');
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                            nullptr, &lossy);
        return out;
    };
    if (auto plain = inCodePage(name.wstring()))
        return plain;
    std::wstring shortName(MAX_PATH, L'\0');
    const DWORD n = GetShortPathNameW(name.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    if (n == 0 || n >= shortName.size())
        return std::nullopt;
    shortName.resize(n);
    return inCodePage(shortName);
}

#else

bool createNew(const fs::path& name, std::string& reason, bool& exists)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        exists = errno == EEXIST;
        reason = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

bool syncAndClose(int fd, std::string& reason)
{
    if (::fsync(fd) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

bool writeAndFlush(const fs::path& name, std::string_view bytes, std::string& reason)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = std::strerror(n < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return syncAndClose(fd, reason);
}

bool putInPlace(const fs::path& from, const fs::path& to, std::string& reason)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    // The new name must reach the disk too, or a power cut could bring back the old file.
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<std::string> narrowName(const fs::path& name)
{
    return name.string();
}

#endif

// What the library wrote, flushed to the disk before it takes the user's name.
bool flushWritten(const fs::path& name, std::string& reason)
{
#ifdef _WIN32
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        reason = systemText(GetLastError());
        return false;
    }
    bool ok = FlushFileBuffers(h);
    DWORD code = ok ? ERROR_SUCCESS : GetLastError();
    if (!CloseHandle(h) && ok) {
        ok = false;
        code = GetLastError();
    }
    if (!ok)
        reason = systemText(code);
    return ok;
#else
    const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    return syncAndClose(fd, reason);
#endif
}

// A name beside `file` that nothing else uses, made empty; the reason when the folder takes
// no new file.
std::optional<fs::path> reserveTemporary(const fs::path& file, std::string& reason)
{
    std::random_device random;
    for (int attempt = 0; attempt < 20; ++attempt) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
        fs::path name = file;
        name += std::string(".") + tag + ".part";
        bool exists = false;
        if (createNew(name, reason, exists))
            return name;
        if (!exists)
            return std::nullopt;
    }
    return std::nullopt;
}

lxw_datetime dateOf(const ExportCell& cell)
{
    lxw_datetime d{};
    d.year = cell.year;
    d.month = cell.month;
    d.day = cell.day;
    return d;
}

} // namespace

ExportFormat exportFormatOf(const fs::path& file)
{
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".csv" ? ExportFormat::Csv : ExportFormat::Workbook;
}

std::vector<double> exportColumnWidths(const ExportTable& table)
{
    std::vector<std::size_t> chars(table.headings.size(), 0);
    for (std::size_t c = 0; c < chars.size(); ++c)
        chars[c] = textLength(table.headings[c]);
    for (const std::vector<ExportCell> row : table.rows)
        for (std::size_t c = 0; c < chars.size() && c < row.size(); ++c)
            chars[c] = std::max(chars[c], textLength(row[c].text));
    // Room for the cell's margins and a bold heading; no column wider than a screen's share.
    std::vector<double> widths;
    for (const std::size_t n : chars)
        widths.push_back(std::min(static_cast<double>(n) + 2.0, 80.0));
    return widths;
}

std::string writeExportWorkbook(const ExportTable& table, const fs::path& file)
{
    const std::optional<std::string> name = narrowName(file);
    if (!name)
        return "the folder's name cannot be handed to the workbook writer; choose a folder whose name has "
               "only letters of this computer's language";
    // The selection line and the heading row come first.
    if (table.rows.size() + 2 > LXW_ROW_MAX)
        return "the report has " + std::to_string(table.rows.size()) + " rows, more than a workbook sheet holds (" +
               std::to_string(LXW_ROW_MAX - 2) + "); save it as a CSV file instead";
    const CNumbers cNumbers;
    lxw_workbook_options options{};
    // Rows go to the file as they are written, so a long report is not held in memory twice.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(name->c_str(), &options);
    if (!book)
        return "the workbook could not be started (not enough memory)";
    lxw_worksheet* sheet = workbook_add_worksheet(book, table.sheetName.c_str());
    if (!sheet) {
        lxw_workbook_free(book);
        return "the sheet name \"" + table.sheetName + "\" cannot be used in a workbook";
    }
    lxw_format* heading = workbook_add_format(book);
    format_set_bold(heading);
    lxw_format* figureHeading = workbook_add_format(book);
    format_set_bold(figureHeading);
    format_set_align(figureHeading, LXW_ALIGN_RIGHT);
    lxw_format* figure = workbook_add_format(book);
    format_set_num_format(figure, "0.00");
    std::map<std::string, lxw_format*> dateFormats;

    worksheet_write_string(sheet, 0, 0, table.selectionLine.c_str(), nullptr);
    // Hours, rate and charge are right-aligned in the grid, and so are their headings here.
    for (std::size_t c = 0; c < table.headings.size(); ++c) {
        const bool figureColumn = c == kHoursColumn || c == kRateColumn || c == kChargeColumn;
        worksheet_write_string(sheet, 1, static_cast<lxw_col_t>(c), table.headings[c].c_str(),
                               figureColumn ? figureHeading : heading);
    }
    lxw_row_t r = 2;
    for (const std::vector<ExportCell> row : table.rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            const ExportCell& cell = row[c];
            const auto col = static_cast<lxw_col_t>(c);
            switch (cell.kind) {
            case ExportCell::Kind::Blank:
                break;
            case ExportCell::Kind::Text:
                worksheet_write_string(sheet, r, col, cell.text.c_str(), nullptr);
                break;
            case ExportCell::Kind::Figure:
                worksheet_write_number(sheet, r, col, cell.figure, figure);
                break;
            case ExportCell::Kind::Date: {
                lxw_format*& format = dateFormats[cell.dateFormat];
                if (!format) {
                    format = workbook_add_format(book);
                    format_set_num_format(format, cell.dateFormat.c_str());
                    format_set_align(format, LXW_ALIGN_LEFT); // as the grid shows dates
                }
                lxw_datetime date = dateOf(cell);
                worksheet_write_datetime(sheet, r, col, &date, format);
                break;
            }
            }
        }
        ++r;
    }
    const std::vector<double> widths = exportColumnWidths(table);
    for (std::size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c], nullptr);
    worksheet_freeze_panes(sheet, 2, 0);
    // Printed from the spreadsheet as the program prints a report: across the page, as wide as
    // the page, the selection and headings on every page.
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_repeat_rows(sheet, 0, 1);

    errno = 0;
    const lxw_error error = workbook_close(book);
    if (error == LXW_NO_ERROR)
        return {};
    std::string reason = lxw_strerror(error);
    // The library's words for a file it could not create are a guess; the system's are not.
    if (error == LXW_ERROR_CREATING_XLSX_FILE && errno != 0)
        reason = std::strerror(errno);
    return reason;
}

ExportResult saveReportExport(const ExportTable& table, const fs::path& file)
{
    ExportResult result;
    const std::optional<fs::path> temporary = reserveTemporary(file, result.reason);
    if (!temporary)
        return result;
    bool ok = false;
    if (exportFormatOf(file) == ExportFormat::Csv) {
        ok = writeAndFlush(*temporary, exportCsv(table), result.reason);
    } else {
        result.reason = writeExportWorkbook(table, *temporary);
        ok = result.reason.empty() && flushWritten(*temporary, result.reason);
    }
    ok = ok && putInPlace(*temporary, file, result.reason);
    if (!ok) {
        std::error_code ignored; // the failure to report is the one above
        fs::remove(*temporary, ignored);
        return result;
    }
    result.ok = true;
    result.reason.clear();
    return result;
}

} // namespace horavia
