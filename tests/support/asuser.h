// asuser.h: running test code as an unprivileged user, for the cases root would write through.
#pragma once
#include <sys/types.h>

#include <functional>

#include "process.h"

#ifdef _WIN32
using uid_t = unsigned;  // Windows has no user numbers: canswitchuser() is false there
using gid_t = unsigned;
#endif
constexpr uid_t unprivilegeduid = 65534;  // nobody
constexpr gid_t unprivilegedgid = 65534;  // nogroup
constexpr int cannotswitchuser = 125;     // the status of a child that could not drop its privileges

bool canswitchuser();  // this process runs as root, so a child may drop to 65534
// Runs body in a forked child that has dropped to uid and gid 65534 with no supplementary groups
// (when it runs as root; otherwise as itself); it exits with body's result, or with
// cannotswitchuser. stdout and stderr are caught; one that runs longer than timeoutseconds (0: no
// limit) is killed, status 128 + SIGKILL.
runresult asuser(const std::function<int()>& body, int timeoutseconds = 0);
// The same with group as the one supplementary group of 65534, whose own group stays 65534.
runresult asmember(gid_t group, const std::function<int()>& body);
constexpr gid_t sharedgid = 65533;  // the group of a shared file, a group 65534 is not in unless asmember
