/*
 * Gives the texts, file name and dialog flag that belong to a kind of name list. The tables are
 * function-local statics, so a returned reference stays good for as long as the program runs and
 * callers may keep it.
 */
#include "listkinds.h"

namespace horavia::lists {

const NameListTraits& traitsOf(NameListKind kind)
{
    static const NameListTraits client{
        "AddClient", "Add/Amend Clients/Departments", "clients.dat", "New Client Name", "Select Client to Edit",
        "File being used by another user. Click on Cancel and try again in a few moments", "CLIENT LIST ", false};
    static const NameListTraits category{
        "AddCategory", "Add/Amend Category", "category.dat", "New Category Name", "Select Category to Edit",
        "File being used by another user. Click on End and try again in a few moments", "CATEGORY LIST ", false};
    static const NameListTraits job{
        "AddJob", "Add/Amend Job Type", "jobnames.dat", "New Job Name", "Select Job to Edit",
        "File being used by another user. Click on End and try again in a few moments", "JOB LIST ", true};
    switch (kind) {
    case NameListKind::Client: return client;
    case NameListKind::Category: return category;
    case NameListKind::Job: return job;
    }
    // Reached only by a value outside the enumerators; the client table then serves as the
    // fallback.
    return client;
}

} // namespace horavia::lists
