// package_test.cpp: the Debian package as a player gets it. Made from this build with cpack and
// checked with lintian, installed with dpkg into a private root in a temporary folder (its own
// --root and --admindir: this machine's packages and database are never touched), run from there
// by the unprivileged uid 65534 under a private X server, then purged from that root again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "asuser.h"
#include "filebytes.h"
#include "process.h"
#include "tempfolder.h"
#include "xsession.h"

namespace fs = std::filesystem;

namespace {

// What this machine's own database says of a package: the test must leave it as it was.
std::string hoststatus(const char* package) {
  runresult r = runprocess({"dpkg-query", "-W", "-f=${Status} ${Version}", package});
  return r.status == 0 ? r.out : "not known";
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

// dpkg working on the private root alone, its database and its log there. Its dependencies are
// this machine's libraries, which the private root does not hold; that apt-get could install them
// here is checked apart.
struct privateroot {
  std::string path, admin, log;
  explicit privateroot(const std::string& folder)
      : path(folder), admin(folder + "/var/lib/dpkg"), log(folder + "/var/log/dpkg.log") {
    for (const char* part : {"info", "updates", "triggers"}) fs::create_directories(admin + "/" + part);
    fs::create_directories(folder + "/var/log");
    writewholefile(admin + "/status", "");
  }
  runresult dpkg(std::vector<std::string> arguments) const {
    std::vector<std::string> argv = {"dpkg", "--root=" + path, "--admindir=" + admin, "--log=" + log,
                                     "--force-depends"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runprocess(argv);
  }
  std::string file(const std::string& installed) const { return path + installed; }
  bool holds(const char* package) const {
    runresult r = runprocess({"dpkg-query", "--admindir=" + admin, "-W", "-f=${Status}", package});
    return r.status == 0 && r.out.find("ok installed") != std::string::npos;
  }
};

// A starter staged into the session, run as the player: the installed program from the private
// root with a player's plain environment, the session's display and frame shim kept.
void writestarter(const xsession& s, const std::string& program, const std::string& home) {
  std::ostringstream script;
  script << "#!/bin/sh\n"
         << "exec env -i HOME=" << home << " PATH=/usr/bin:/bin DISPLAY=\"$DISPLAY\" LD_PRELOAD=\"$LD_PRELOAD\""
         << " VANTOREL_SWAP_COUNT=\"$VANTOREL_SWAP_COUNT\" " << program << "\n";
  writewholefile(stagedfile(s, "asplayer"), script.str());
  fs::permissions(stagedfile(s, "asplayer"), fs::perms(0755));
}

// argv run as the player (uid and gid 65534, no other groups) with a player's plain environment.
std::vector<std::string> asplayer(const std::string& home, std::vector<std::string> argv) {
  std::vector<std::string> full = {"setpriv",
                                   "--reuid=" + std::to_string(unprivilegeduid),
                                   "--regid=" + std::to_string(unprivilegedgid),
                                   "--clear-groups",
                                   "env",
                                   "-i",
                                   "HOME=" + home,
                                   "PATH=/usr/bin:/bin",
                                   "LC_ALL=C"};
  full.insert(full.end(), argv.begin(), argv.end());
  return full;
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
  // dpkg gives the files to root, and the player is another uid: both need root.
  if (geteuid() != 0)
    GTEST_SKIP() << "installing into a private root with its files' owners and running the program as another user "
                    "need root";
  const std::string hostbefore = hoststatus("vantorel"), hostdevbefore = hoststatus("vantorel-dev");
  tempfolder folder;
  fs::permissions(folder.path, fs::perms(0755));  // the player reaches the private root through it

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
  // apt-get could install both here with what they depend on: a simulation, which changes nothing.
  runresult simulated = runprocess({"apt-get", "install", "-s", "--no-install-recommends", deb, devdeb});
  EXPECT_EQ(simulated.status, 0) << simulated.out << simulated.err;

  //------------------------------------------------------------------------- installed into the private root
  const privateroot root(folder.file("root"));
  runresult install = root.dpkg({"--install", deb, devdeb});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  EXPECT_TRUE(root.holds("vantorel"));
  EXPECT_TRUE(root.holds("vantorel-dev"));
  runresult files = root.dpkg({"--listfiles", "vantorel"});
  ASSERT_EQ(files.status, 0) << files.err;
  for (const char* file :
       {"/usr/bin/vantorel-setup", "/usr/bin/vantorel-config", "/usr/lib/vantorel/vantorel-setup",
        "/usr/lib/vantorel/font.bmp", "/usr/lib/vantorel/vtl.bmp", "/usr/share/applications/vantorel-setup.desktop",
        "/usr/share/icons/hicolor/32x32/apps/vantorel-setup.png", "/usr/share/man/man1/vantorel-setup.1.gz",
        "/usr/share/man/man1/vantorel-config.1.gz"}) {
    EXPECT_TRUE(fs::exists(root.file(file))) << file;
    EXPECT_NE(files.out.find(std::string(file) + "\n"), std::string::npos) << file << " not listed as the package's";
  }
  EXPECT_EQ(fs::read_symlink(root.file("/usr/bin/vantorel-setup")).string(), "../lib/vantorel/vantorel-setup");
  const std::string desktop = root.file("/usr/share/applications/vantorel-setup.desktop");
  runresult valid = runprocess({"desktop-file-validate", desktop});
  EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
  EXPECT_NE(readwholefile(desktop).find("\nCategories=Game;Settings;\n"), std::string::npos);
  EXPECT_EQ(readwholefile(root.file("/usr/share/icons/hicolor/32x32/apps/vantorel-setup.png")),
            readwholefile(builddir() + "/vantorel-setup.png"));

  //------------------------------------------------------------------------- a player runs it
  const std::string home = folder.file("home");
  fs::create_directory(home);
  ASSERT_EQ(chown(home.c_str(), unprivilegeduid, unprivilegedgid), 0);
  const std::string gamefolder = root.file("/usr/lib/vantorel");
  const std::string before = snapshot(gamefolder);
  {
    xsession s;
    s.user = unprivilegeduid;  // a numeric uid: no user is added to this machine
    ASSERT_TRUE(startxserver(s));
    ASSERT_TRUE(stagefiles(s, {}));
    writestarter(s, root.file("/usr/bin/vantorel-setup"), home);
    ASSERT_TRUE(startprogram(s, "asplayer"));
    ASSERT_TRUE(waitforwindow(s, "Vantorel Setup")) << programerrors(s);
    tapkey(s, XK_3);  // 1024x768
    tapkey(s, XK_s);  // Sound off
    presskey(s, XK_Escape);
    ASSERT_TRUE(waitforexit(s)) << programerrors(s);
    EXPECT_EQ(s.status, 0) << programerrors(s);
    EXPECT_EQ(programerrors(s), "");
  }
  const std::string settings = home + "/.local/share/vantorel/hwconfig.cfg";
  const std::string bytes = readwholefile(settings);
  ASSERT_EQ(bytes.size(), 444u) << settings;
  EXPECT_EQ(intat(bytes, 0), 4);
  EXPECT_EQ(intat(bytes, 4), 1024);
  EXPECT_EQ(intat(bytes, 8), 768);
  EXPECT_EQ(intat(bytes, 24), 0);
  struct stat info;
  ASSERT_EQ(stat(settings.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, unprivilegeduid);
  EXPECT_EQ(fs::read_symlink(home + "/.local/share/vantorel/font.bmp").string(), gamefolder + "/font.bmp");
  EXPECT_EQ(snapshot(gamefolder), before) << "the installed game folder changed";

  const std::string config = root.file("/usr/bin/vantorel-config");
  runresult shown = runprocess(asplayer(home, {config, "show"}));
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), "file                 " + settings);
  runresult json = runprocess(asplayer(home, {config, "show", "--json"}));
  EXPECT_NE(json.out.find("\"file\": \"" + settings + "\""), std::string::npos) << json.out;
  runresult check = runprocess(asplayer(home, {config, "check"}));
  EXPECT_EQ(check.status, 0) << check.out << check.err;

  //------------------------------------------------------------------------- purged
  runresult purged = root.dpkg({"--purge", "vantorel", "vantorel-dev"});
  ASSERT_EQ(purged.status, 0) << purged.out << purged.err;
  EXPECT_FALSE(root.holds("vantorel"));
  EXPECT_FALSE(root.holds("vantorel-dev"));
  std::istringstream list(files.out);
  for (std::string path; std::getline(list, path);) {
    std::error_code error;
    if (path.empty() || path == "/." || fs::is_directory(fs::symlink_status(root.file(path), error))) continue;
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.file(path), error))) << path << " is left after the purge";
  }
  EXPECT_FALSE(fs::exists(gamefolder));
  EXPECT_EQ(readwholefile(settings).size(), 444u) << "the player's own settings stay theirs";

  //------------------------------------------------------------------------- the machine as it was
  EXPECT_EQ(hoststatus("vantorel"), hostbefore) << "this machine's package database changed";
  EXPECT_EQ(hoststatus("vantorel-dev"), hostdevbefore) << "this machine's package database changed";
  // dpkg writes one log: the private root's holds the install and the purge, the machine's nothing.
  const std::string privatelog = readwholefile(root.log);
  EXPECT_NE(privatelog.find(" install vantorel:"), std::string::npos) << "the private root's dpkg log: " << privatelog;
  EXPECT_NE(privatelog.find(" remove vantorel:"), std::string::npos) << "the private root's dpkg log: " << privatelog;
}

}  // namespace
