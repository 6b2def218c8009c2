// asuser.cpp: a child process that has given up root before it runs the test's code.
#include "asuser.h"

#include <grp.h>
#include <unistd.h>

bool canswitchuser() {
  return geteuid() == 0;
}

runresult asuser(const std::function<int()>& body) {
  return runchild([&] {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(unprivilegedgid) != 0 || setuid(unprivilegeduid) != 0))
      return cannotswitchuser;
    return body();
  });
}
