// package_test.cpp: the Debian package as a player gets it. Made from this build with cpack and
// checked with lintian, installed with apt-get, run by a new unprivileged user under a private X
// server, then purged. It changes the machine (a package, a user), so it runs only as root and
// puts everything back even when a check fails; a vantorel package installed before is left alone.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "filebytes.h"
#include "process.h"
#include "tempfolder.h"
#include "xsession.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* gamefolder = "/usr/lib/vantorel";

bool installed(const char* package) {
  runresult r = runprocess({"dpkg-query", "-W", "-f=${Status}", package});
  return r.status == 0 && r.out.find("ok installed") != std::string::npos;
}

// Every entry under a folder with its type, size, mode and change time: any write shows.
std::string snapshot(const std::string& folder) {
  std::string listing;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it); it.increment(error)) {
    struct stat info;
    if (lstat(it->path().c_str(), &info) != 0) continue;
    listing += it->path().string() + " " + std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
               std::to_string(info.st_ctime) + "\n";
  }
  return listing;
}

runresult purge(const std::vector<std::string>& packages) {
  std::vector<std::string> argv = {"apt-get", "purge", "-y", "-o", "DPkg::Lock::Timeout=300"};
  argv.insert(argv.end(), packages.begin(), packages.end());
  return runprocess(argv);
}

// The packages apt-get would newly install with the file: vantorel and any dependency missing here.
std::vector<std::string> newpackages(const std::string& deb) {
  runresult r = runprocess({"apt-get", "install", "-s", "--no-install-recommends", deb});
  std::vector<std::string> names;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Inst ", 0) == 0) names.push_back(line.substr(5, line.find(' ', 5) - 5));
  return names;
}

// What the test put on the machine, taken off again in reverse order whatever happened.
struct machinechanges {
  std::string user;
  std::vector<std::string> packages;  // installed by the test: vantorel and the dependencies it brought
  ~machinechanges() {
    if (!packages.empty()) {
      runresult r = purge(packages);
      if (r.status != 0) ADD_FAILURE() << "cannot purge what the test installed: " << r.out << r.err;
    }
    if (!user.empty()) {
      runresult r = runprocess({"userdel", user});
      if (r.status != 0) ADD_FAILURE() << "cannot remove the user " << user << ": " << r.err;
    }
  }
};

struct player {
  std::string name, home;
  uid_t uid = 0;
  gid_t gid = 0;
};

// A fresh user with its home in the test's folder and nothing else.
bool addplayer(machinechanges& changes, const std::string& folder, player& p) {
  p.name = "vtlpkg" + std::to_string(getpid());
  p.home = folder + "/home";
  runresult r = runprocess(
      {"useradd", "--no-create-home", "--home-dir", p.home, "--shell", "/usr/sbin/nologin", "--user-group", p.name});
  if (r.status != 0) {
    ADD_FAILURE() << "useradd: " << r.err;
    return false;
  }
  changes.user = p.name;
  const passwd* entry = getpwnam(p.name.c_str());
  if (!entry) return false;
  p.uid = entry->pw_uid;
  p.gid = entry->pw_gid;
  fs::create_directory(p.home);
  return chown(p.home.c_str(), p.uid, p.gid) == 0;
}

// argv run as the player with a player's plain environment.
std::vector<std::string> asplayer(const player& p, std::vector<std::string> argv) {
  std::vector<std::string> full = {"setpriv",
                                   "--reuid=" + std::to_string(p.uid),
                                   "--regid=" + std::to_string(p.gid),
                                   "--clear-groups",
                                   "env",
                                   "-i",
                                   "HOME=" + p.home,
                                   "PATH=/usr/bin:/bin",
                                   "LC_ALL=C"};
  full.insert(full.end(), argv.begin(), argv.end());
  return full;
}

// A starter for the session: as root it lets the player use the session's log folder and swap
// counter, then becomes the player and starts the installed program with the session's display
// and frame shim.
void writestarter(const xsession& s, const player& p) {
  std::ostringstream script;
  script << "#!/bin/sh\n"
         << "chmod 755 \"$(dirname \"$VANTOREL_SWAP_COUNT\")\" && chmod 666 \"$VANTOREL_SWAP_COUNT\" || exit 126\n"
         << "exec setpriv --reuid=" << p.uid << " --regid=" << p.gid << " --clear-groups env -i HOME=" << p.home
         << " PATH=/usr/bin:/bin DISPLAY=\"$DISPLAY\" LD_PRELOAD=\"$LD_PRELOAD\""
         << " VANTOREL_SWAP_COUNT=\"$VANTOREL_SWAP_COUNT\" /usr/bin/vantorel-setup\n";
  writewholefile(stagedfile(s, "asplayer"), script.str());
  fs::permissions(stagedfile(s, "asplayer"), fs::perms(0755));
}

std::string makepackages(const std::string& out) {
  runresult r = runprocess({"cpack", "-G", "DEB", "--config", builddir() + "/CPackConfig.cmake", "-B", out});
  if (r.status != 0) return "cpack failed: " + r.out + r.err;
  for (const char* name : {"vantorel_", "vantorel-dev_"}) {
    bool found = false;
    for (const auto& entry : fs::directory_iterator(out))
      found |= entry.path().filename().string().rfind(name, 0) == 0 && entry.path().extension() == ".deb";
    if (!found) return std::string("cpack made no ") + name + "*.deb: " + r.out;
  }
  return "";
}

std::string debfile(const std::string& out, const std::string& stem) {
  for (const auto& entry : fs::directory_iterator(out)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(stem + "_", 0) == 0 && entry.path().extension() == ".deb") return entry.path().string();
  }
  return "";
}

TEST(DebianPackage, APlayerInstallsRunsAndRemovesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "installing a package and adding a user need root";
  if (installed("vantorel")) GTEST_SKIP() << "a vantorel package is installed already; it is left alone";
  setenv("DEBIAN_FRONTEND", "noninteractive", 1);
  machinechanges changes;  // declared before the session, so the program ends before the package goes
  tempfolder folder;
  fs::permissions(folder.path, fs::perms(0755));

  //------------------------------------------------------------------------- the packages
  const std::string out = folder.file("packages");
  fs::create_directory(out);
  const std::string made = makepackages(out);
  ASSERT_EQ(made, "");
  const std::string deb = debfile(out, "vantorel"), devdeb = debfile(out, "vantorel-dev");
  runresult lint = runprocess({"lintian", "--tag-display-limit", "0", deb, devdeb});
  EXPECT_EQ(lint.out.find("E: "), std::string::npos) << lint.out << lint.err;
  runresult fields = runprocess({"dpkg-deb", "-f", deb, "Depends"});
  EXPECT_NE(fields.out.find("libsdl1.2debian"), std::string::npos) << "dependencies not computed: " << fields.out;
  runresult programs = runprocess({"dpkg-deb", "-c", deb});
  runresult development = runprocess({"dpkg-deb", "-c", devdeb});
  for (const char* file : {"./usr/lib/libvantorel.a", "./usr/include/vantorel/vantorel.h",
                           "./usr/lib/pkgconfig/vantorel.pc", "./usr/lib/cmake/vantorel/vantorelConfig.cmake"}) {
    EXPECT_NE(development.out.find(std::string(file) + "\n"), std::string::npos) << file << " not in vantorel-dev";
    EXPECT_EQ(programs.out.find(std::string(file) + "\n"), std::string::npos) << file << " in vantorel";
  }

  //------------------------------------------------------------------------- installed
  const std::vector<std::string> brought = newpackages(deb);
  ASSERT_FALSE(brought.empty()) << "apt-get would install nothing from " << deb;
  runresult install =
      runprocess({"apt-get", "install", "-y", "--no-install-recommends", "-o", "DPkg::Lock::Timeout=300", deb});
  changes.packages = brought;
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  runresult files = runprocess({"dpkg", "-L", "vantorel"});
  for (const char* file :
       {"/usr/bin/vantorel-setup", "/usr/bin/vantorel-config", "/usr/lib/vantorel/vantorel-setup",
        "/usr/lib/vantorel/font.bmp", "/usr/lib/vantorel/vtl.bmp", "/usr/share/applications/vantorel-setup.desktop",
        "/usr/share/icons/hicolor/32x32/apps/vantorel-setup.png", "/usr/share/man/man1/vantorel-setup.1.gz",
        "/usr/share/man/man1/vantorel-config.1.gz"})
    EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(fs::read_symlink("/usr/bin/vantorel-setup").string(), "../lib/vantorel/vantorel-setup");
  runresult desktop = runprocess({"desktop-file-validate", "/usr/share/applications/vantorel-setup.desktop"});
  EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
  EXPECT_NE(readwholefile("/usr/share/applications/vantorel-setup.desktop").find("\nCategories=Game;Settings;\n"),
            std::string::npos);
  EXPECT_EQ(readwholefile("/usr/share/icons/hicolor/32x32/apps/vantorel-setup.png"),
            readwholefile(builddir() + "/vantorel-setup.png"));

  //------------------------------------------------------------------------- a player runs it
  player p;
  ASSERT_TRUE(addplayer(changes, folder.path, p));
  const std::string before = snapshot(gamefolder);
  {
    xsession s;
    ASSERT_TRUE(startxserver(s));
    ASSERT_TRUE(stagefiles(s, {}));
    writestarter(s, p);
    ASSERT_TRUE(startprogram(s, "asplayer"));
    ASSERT_TRUE(waitforwindow(s, "Vantorel Setup")) << programerrors(s);
    tapkey(s, XK_3);  // 1024x768
    tapkey(s, XK_s);  // Sound off
    presskey(s, XK_Escape);
    ASSERT_TRUE(waitforexit(s)) << programerrors(s);
    EXPECT_EQ(s.status, 0) << programerrors(s);
    EXPECT_EQ(programerrors(s), "");
  }
  const std::string settings = p.home + "/.local/share/vantorel/hwconfig.cfg";
  const std::string bytes = readwholefile(settings);
  ASSERT_EQ(bytes.size(), 444u) << settings;
  EXPECT_EQ(intat(bytes, 0), 4);
  EXPECT_EQ(intat(bytes, 4), 1024);
  EXPECT_EQ(intat(bytes, 8), 768);
  EXPECT_EQ(intat(bytes, 24), 0);
  struct stat info;
  ASSERT_EQ(stat(settings.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, p.uid);
  EXPECT_EQ(fs::read_symlink(p.home + "/.local/share/vantorel/font.bmp").string(), "/usr/lib/vantorel/font.bmp");
  EXPECT_EQ(snapshot(gamefolder), before) << "the installed game folder changed";

  runresult shown = runprocess(asplayer(p, {"/usr/bin/vantorel-config", "show"}));
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), "file                 " + settings);
  runresult json = runprocess(asplayer(p, {"/usr/bin/vantorel-config", "show", "--json"}));
  EXPECT_NE(json.out.find("\"file\": \"" + settings + "\""), std::string::npos) << json.out;
  runresult check = runprocess(asplayer(p, {"/usr/bin/vantorel-config", "check"}));
  EXPECT_EQ(check.status, 0) << check.out << check.err;

  //------------------------------------------------------------------------- purged
  runresult purged = purge(brought);
  ASSERT_EQ(purged.status, 0) << purged.out << purged.err;
  changes.packages.clear();
  for (const std::string& name : brought) EXPECT_FALSE(installed(name.c_str())) << name;
  std::istringstream list(files.out);
  for (std::string path; std::getline(list, path);) {
    std::error_code error;
    if (path.empty() || path == "/." || fs::is_directory(fs::symlink_status(path, error))) continue;
    EXPECT_FALSE(fs::exists(fs::symlink_status(path, error))) << path << " is left after the purge";
  }
  EXPECT_FALSE(fs::exists(gamefolder));
  EXPECT_EQ(readwholefile(settings).size(), 444u) << "the player's own settings stay theirs";
}

}  // namespace
