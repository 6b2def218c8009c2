// asuser.cpp: a child process that has given up root before it runs the test's code.
#include "asuser.h"

#include <grp.h>
#include <unistd.h>

bool canswitchuser() {
  return geteuid() == 0;
}

namespace {

runresult asuserin(const gid_t* groups, size_t count, const std::function<int()>& body, int timeoutseconds) {
  return runchild(
      [&] {
        if (geteuid() == 0 &&
            (setgroups(count, groups) != 0 || setgid(unprivilegedgid) != 0 || setuid(unprivilegeduid) != 0))
          return cannotswitchuser;
        return body();
      },
      timeoutseconds);
}

}  // namespace

runresult asuser(const std::function<int()>& body, int timeoutseconds) {
  return asuserin(nullptr, 0, body, timeoutseconds);
}

runresult asmember(gid_t group, const std::function<int()>& body) {
  return asuserin(&group, 1, body, 0);
}
