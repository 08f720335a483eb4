#include "startup.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include "installationfile.h"
#include "text.h"

namespace horavia {
namespace fs = std::filesystem;

namespace {

std::string pathText(const fs::path& p)
{
    const auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

fs::path pathFrom(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

fs::path startFolder(const ProgramState& state)
{
    return installationFolder(state);
}

FileStatus readEmployeeRecord(const fs::path& folder, std::optional<std::string>& name)
{
    std::string bytes;
    const FileStatus status = readInstallationFile(folder / kEmployeeFile, EmployeeRecord::kLength, bytes);
    if (status != FileStatus::Ok)
        return status;
    name.reset();
    if (bytes.size() == EmployeeRecord::kLength)
        name = trimSpaces(decodeRecord<EmployeeRecord>(bytes).Name);
    return FileStatus::Ok;
}

std::string lowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

MessageRequest exclamation(std::string text)
{
    return MessageRequest{std::move(text), "Horavia", MsgIcon::Exclamation, MsgButtons::Ok, 0};
}

} // namespace

fs::path chooseInstallationFolder(const fs::path& programFolder, const fs::path& userFolder)
{
    if (!programFolder.empty()) {
        // Opening creates the file, which is the first start's job anyway; "in use" means
        // another instance of this installation has it, so the folder itself is fine.
        if (installationFileWritable(programFolder / kSavedDirFile))
            return programFolder;
    }
    std::error_code ec;
    fs::create_directories(userFolder, ec);
    return userFolder;
}

std::optional<std::string> readPersonalisedEmployee(const fs::path& installationFolder)
{
    std::optional<std::string> name;
    if (readEmployeeRecord(installationFolder, name) != FileStatus::Ok)
        return std::nullopt;
    return name;
}

namespace {

FileStatus readLocationRecord(const fs::path& folder, std::optional<LocationRecord>& record,
                              std::string* entryFile = nullptr)
{
    std::string bytes;
    const FileStatus status = readInstallationFile(folder / kSavedDirFile, 2 * LocationRecord::kLength, bytes);
    if (status != FileStatus::Ok)
        return status;
    record.reset();
    if (bytes.size() >= LocationRecord::kLength)
        record = decodeRecord<LocationRecord>(std::string_view(bytes).substr(0, LocationRecord::kLength));
    if (entryFile) {
        entryFile->clear();
        if (bytes.size() == 2 * LocationRecord::kLength)
            *entryFile = trimSpaces(
                savedFolder(decodeRecord<LocationRecord>(std::string_view(bytes).substr(LocationRecord::kLength))));
    }
    return FileStatus::Ok;
}

} // namespace

fs::path proposedDataFolder(const ProgramState& state, const fs::path& documentsFolder)
{
    if (documentsFolder.empty() || installationFolder(state) == state.ProgramFolder)
        return {};
    return documentsFolder / "Horavia";
}

std::optional<LocationRecord> readSavedLocation(const fs::path& installationFolder)
{
    std::optional<LocationRecord> record;
    readLocationRecord(installationFolder, record);
    return record;
}

std::string readSavedEntryFile(const fs::path& installationFolder)
{
    std::optional<LocationRecord> record;
    std::string entryFile;
    readLocationRecord(installationFolder, record, &entryFile);
    return entryFile;
}

std::string savedFolder(const LocationRecord& record)
{
    if (record.PathLength <= 0)
        return {};
    return leftChars(record.Path, static_cast<std::size_t>(record.PathLength));
}

namespace {

LocationRecord locationRecord(const std::string& path)
{
    LocationRecord record;
    record.Path = path;
    // Cut paths keep a length that matches the stored text, so the record stays readable.
    record.PathLength = static_cast<std::int16_t>(std::min(textLength(path), LocationRecord::kPathWidth));
    return record;
}

} // namespace

FileStatus writeSavedLocation(const fs::path& installationFolder, const std::string& path, LocationRecord* written,
                              const std::string& entryFile, std::string* error)
{
    const LocationRecord record = locationRecord(path);
    if (written)
        *written = decodeLocation(encode(record));

    // The file holds these records only: it is replaced whole. A name the record cannot hold
    // as it is would select another file next time, so it is not remembered.
    std::string bytes = encode(record);
    if (!entryFile.empty() && textLength(entryFile) <= LocationRecord::kPathWidth &&
        fromAnsi(toAnsi(entryFile)) == entryFile)
        bytes += encode(locationRecord(entryFile));
    return replaceInstallationFile(installationFolder / kSavedDirFile, bytes, error);
}

std::vector<std::string> entryFilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        // Files copied from other machines may carry an upper-case extension.
        if (lowerAscii(pathText(it->path().extension())) != ".hvt")
            continue;
        names.push_back(pathText(it->path().filename()));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lowerAscii(a), lb = lowerAscii(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

std::optional<fs::path> startUpEntryFile(const ProgramState& state)
{
    const std::string name = trimSpaces(state.EntryFileName);
    if (name.empty())
        return std::nullopt;
    return fs::path(name);
}

FileDialogRequest entryFileDialog(const ProgramState& state, std::string title)
{
    FileDialogRequest request;
    request.title = std::move(title);
    request.filterName = "Timesheet Files"; // shown as "Timesheet Files (*.hvt)"
    request.filterPattern = "*.hvt";
    request.initialFolder = trimSpaces(state.SavedDataPath);
    return request;
}

bool hasEntryFileExtension(std::string_view name)
{
    const std::string upper = upperText(name);
    return upper.size() >= 3 && upper.compare(upper.size() - 3, 3, "HVT") == 0;
}

std::string completedEntryFileName(std::string_view name)
{
    std::string completed(name);
    const std::size_t lastPart = completed.find_last_of("/\\");
    const std::string_view fileName =
        lastPart == std::string::npos ? std::string_view(completed) : std::string_view(completed).substr(lastPart + 1);
    if (!fileName.empty() && fileName.find('.') == std::string_view::npos)
        completed += ".hvt";
    return completed;
}

LocationView describeCurrentFolder()
{
    LocationView view;
    std::error_code ec;
    view.folder = fs::current_path(ec);
    view.text = pathText(view.folder);
    view.pathLength = static_cast<int>(textLength(view.text));
    view.entryFiles = entryFilesIn(view.folder);
    view.contents =
        view.entryFiles.empty() ? "No files found" : "Optional: - Please choose a file to automatically save entries to";
    return view;
}

LocationView LoadStartup(ProgramState& state)
{
    state.PersonalisedEmployee.reset();
    const fs::path folder = startFolder(state);
    std::error_code ec;
    fs::current_path(folder, ec);
    if (!ec) {
        std::optional<std::string> employee;
        // An earlier version wrote these files as shared ones: reading settles and removes what
        // it left beside them.
        if (readEmployeeRecord(folder, employee) == FileStatus::Ok)
            state.PersonalisedEmployee = employee;
        std::optional<LocationRecord> record;
        std::string entryFile;
        if (readLocationRecord(folder, record, &entryFile) == FileStatus::Ok) {
            if (record) {
                state.SavedDataPath = record->Path;
                const std::string saved = savedFolder(*record);
                if (!saved.empty())
                    fs::current_path(pathFrom(saved), ec); // a folder that has gone is not reported
                LocationView view = describeCurrentFolder();
                // The file picked last time is picked again when the folder shown still holds it.
                if (!entryFile.empty() &&
                    std::find(view.entryFiles.begin(), view.entryFiles.end(), entryFile) != view.entryFiles.end())
                    state.EntryFileName = entryFile;
                return view;
            }
        }
    }
    if (!state.ProposedDataFolder.empty()) {
        // The folder proposed on a first start is shown even before it exists; OK makes it.
        if (auto view = ChangeFolder(state.ProposedDataFolder))
            return *view;
        LocationView view;
        view.folder = state.ProposedDataFolder;
        view.text = pathText(view.folder);
        view.pathLength = static_cast<int>(textLength(view.text));
        view.contents = "No files found";
        view.toCreate = true;
        return view;
    }
    return describeCurrentFolder();
}

std::optional<LocationView> ChangeFolder(const fs::path& folder, std::string* error)
{
    std::error_code ec;
    fs::current_path(folder, ec);
    if (ec) {
        if (error)
            *error = ec.message();
        return std::nullopt;
    }
    return describeCurrentFolder();
}

namespace {

// Creates and removes a scratch file of this process's own in the folder; the system's
// reason when that fails, empty when files can be created there.
long currentProcessId()
{
#ifdef _WIN32
    return static_cast<long>(::_getpid());
#else
    return static_cast<long>(::getpid());
#endif
}

std::string cannotCreateFilesIn(const fs::path& folder)
{
    const fs::path probe = folder / (".horavia-write-test-" + std::to_string(currentProcessId()));
#ifdef _WIN32
    const int fd = ::_wopen(probe.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
#endif
    if (fd < 0)
        return std::generic_category().message(errno);
#ifdef _WIN32
    ::_close(fd);
#else
    ::close(fd);
#endif
    std::error_code ec;
    fs::remove(probe, ec);
    return {};
}

} // namespace

ConfirmOutcome ConfirmLocation(ProgramState& state, const LocationView& shown)
{
    ConfirmOutcome outcome;
    std::error_code ec;
    if (shown.toCreate && !fs::create_directories(shown.folder, ec) && ec) {
        outcome.problem = exclamation("The folder " + shown.text + " cannot be created: " + ec.message() +
                                      ". Please choose another location.");
        return outcome;
    }
    // Checked before anything is stored, so a folder removed meanwhile is not remembered.
    if (!fs::is_directory(shown.folder, ec)) {
        outcome.problem = exclamation("The folder " + shown.text +
                                      " can no longer be opened. Please choose another location.");
        return outcome;
    }

    // An office whose data went to a database server keeps its settings file in the folder and
    // the old files in a zip. Until the windows read the server, opening the folder would start
    // new, empty files beside it and split the office's data in two.
    if (fs::exists(shown.folder / "horavia-server.conf", ec)) {
        outcome.problem = exclamation("The data of the folder " + shown.text +
                                      " have been moved to a database server (its file horavia-server.conf says "
                                      "which). This version of the program works only on data kept in the folder "
                                      "itself. Please choose another location.");
        return outcome;
    }

    // A folder the user cannot write would be accepted here and fail at the first list or
    // posting with a vaguer message: it is refused now, with the system's reason.
    if (const std::string why = cannotCreateFilesIn(shown.folder); !why.empty()) {
        outcome.problem = exclamation("The folder " + shown.text +
                                      " cannot be used for the data files, because files cannot be created in it: " +
                                      why + ". Please choose another location.");
        return outcome;
    }

    const fs::path installation = startFolder(state);
    fs::current_path(installation, ec);
    LocationRecord written;
    std::string error;
    if (fromAnsi(toAnsi(shown.text)) != shown.text) {
        // The record holds Windows-1252 only: a name with "?" in place of its other
        // characters would send the next start to another folder without a word, so the
        // location stored before stays.
        outcome.saved = FileStatus::Failed;
        written.Path =
            shown.text +
            std::string(LocationRecord::kPathWidth - std::min(textLength(shown.text), LocationRecord::kPathWidth), ' ');
        outcome.problem = exclamation("The name of the folder " + shown.text +
                                      " cannot be remembered for the next start, because it holds characters "
                                      "that cannot be stored. It is used for this session.");
    } else {
        outcome.saved =
            writeSavedLocation(installation, shown.text, &written, trimSpaces(state.EntryFileName), &error);
    }
    if (outcome.saved != FileStatus::Ok && !outcome.problem) {
        const std::string why = outcome.saved == FileStatus::InUse ? "another user is using \"saveddir.dat\""
                                                                   : "\"saveddir.dat\" cannot be written";
        outcome.problem = exclamation("The location could not be stored for the next start because " + why +
                                      ". It is used for this session.\r\rFile: " +
                                      pathText((installation / kSavedDirFile).make_preferred()) +
                                      (error.empty() ? "" : "\r" + error));
    }

    fs::current_path(shown.folder, ec);
    if (ec) {
        outcome.problem = exclamation("The folder " + shown.text +
                                      " can no longer be opened. Please choose another location.");
        return outcome;
    }
    outcome.accepted = true;
    state.SavedDataPath = written.Path;
    // A personalisation file held by another process keeps what was read at load.
    std::optional<std::string> employee;
    if (readEmployeeRecord(installation, employee) == FileStatus::Ok)
        state.PersonalisedEmployee = employee;
    return outcome;
}

std::optional<MessageRequest> entryFileMessage(const ProgramState& state, const fs::path& dataFolder)
{
    if (entryFilesIn(dataFolder).empty())
        return std::nullopt;
    const std::string name = trimSpaces(state.EntryFileName);
    std::string text = name.empty() ? "No file name has been selected" : "Entries will be saved to " + name;
    return MessageRequest{std::move(text), "Horavia", MsgIcon::Information, MsgButtons::Ok, 0};
}

} // namespace horavia
