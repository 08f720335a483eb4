#pragma once
// Reports over an entry file: the selection, the on-screen report in its grid, sorting the
// listed rows and deleting one entry. No Qt here; the window lives in forms/.

#include "reportdelete.h"
#include "reportgrid.h"
#include "reportrun.h"
#include "reportsort.h"
#include "selection.h"
