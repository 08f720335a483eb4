#pragma once
// How an entry form reaches the list forms behind its "Add/Amend" buttons. The program
// fills these in; the entry forms do not depend on the list forms' library.

#include <functional>

class QWidget;

namespace horavia {

struct ListFormHooks {
    std::function<void()> openClients;
    std::function<void()> openCategories;
    std::function<void()> openEmployees;
    // Shows the job list modally over `parent` and returns when it closes.
    std::function<void(QWidget* parent)> execJobs;
};

} // namespace horavia
