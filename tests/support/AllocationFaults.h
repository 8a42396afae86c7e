// Makes the next array allocation with new (std::nothrow) fail, as it would
// when memory runs out.
#pragma once

void FailNextNothrowArrayNew();
// Takes back a failure that was not used.
void DisarmNothrowArrayNew();
// Whether the armed failure has been used.
bool NothrowArrayNewFailed();
