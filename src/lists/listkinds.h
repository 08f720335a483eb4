#pragma once
// The three name lists (clients, categories, jobs) share one form; this table holds
// everything that differs between them.

namespace horavia::lists {

enum class NameListKind { Client, Category, Job };

struct NameListTraits {
    const char* formName;        // objectName of the form
    const char* caption;
    const char* fileName;        // list file in the data folder
    const char* newLabel;        // Label1
    const char* editLabel;       // Label2
    const char* inUseLoading;    // message when the list is held while loading
    const char* printTitle;      // first line of the printout (trailing space included)
    bool modalDialog;            // a dialog over the entry form, not a child window
};

const NameListTraits& traitsOf(NameListKind kind);

// Texts shared by all four list forms.
inline constexpr const char* kMessageTitle = "Message";
inline constexpr const char* kInUseSaving = "File being used by another user. Try again in a few moments";
inline constexpr const char* kProgramTitle = "Horavia";

// The employee list.
inline constexpr const char* kEmployeeFile = "employ.dat";
inline constexpr const char* kEmployeeInUseLoading =
    "File being used by another user. Click on End and try again in a few moments";
inline constexpr const char* kEmployeePrintTitle = "EMPLOYEE LIST ";

} // namespace horavia::lists
