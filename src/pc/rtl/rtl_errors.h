// The run-time library's table of system error messages (sys_errlist, sys_nerr).
#pragma once

namespace pc {

int sys_nerr();
const char *sys_errlist(int code);  // code below sys_nerr()
const char *strerror(int code);     // any code

}  // namespace pc
