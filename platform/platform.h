// platform.h: the few file and process operations that differ between operating systems. Each
// platform implements all of them in its own folder (platform/posix/); the framework calls
// nothing of its system but these, the C and C++ standard libraries, SDL and OpenGL.
// Errors are errno values (strerror gives their words); paths are the system's own, in bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

//--------------------------------------------------------------------------- what a name is
enum filekindtype { kindmissing, kindregular, kindfolder, kindlink, kindother };

// What the system says of a name. mode, owner, group and identity are the platform's own and
// only passed back to it (a new file takes the old one's owner and mode; a file is the same one
// when its identity is).
struct fileinfo {
  filekindtype kind;
  unsigned mode;  // kind and permission bits, for filekindwords
  long long size;
  unsigned long long identity[2];
  unsigned owner, group;
  unsigned names;  // how many names (hard links) the file has
};

int lookupfile(const char* path, fileinfo& info);           // follows links; 0 or the error (ENOENT: kindmissing)
int lookupname(const char* path, fileinfo& info);           // the name itself, a link not followed
int readlinktarget(const char* path, std::string& target);  // what a symbolic link says; 0 or the error
const char* filekindwords(unsigned mode);                   // "a regular file", "a FIFO", "a folder", ...
int ispathseparator(char c);                                // the characters that end a folder's name in a path
int isabsolutepath(const char* path);                       // a path that does not start from the working directory
std::string absolutepath(const char* path);  // the path with every link resolved; empty when it names nothing
int isprogramfile(const fileinfo& info);     // a regular file the system would start

//--------------------------------------------------------------------------- users
int isthisuser(unsigned owner);              // the owner is the user the program runs as
int mayfollowlinkof(unsigned owner);         // a link of this owner is this user's or the system's (root's)
int isprivatefolder(const fileinfo& info);   // a folder of this user that no one else may write
std::string ownername(unsigned owner);       // "bob (uid 1001)", or "uid 1001" for a user of no name
std::string permissionwords(unsigned mode);  // the permission bits as the system writes them: "0755"

//--------------------------------------------------------------------------- opening
// A folder opened once for the lookups of many names in it; opening needs only the right to
// search it. value is the platform's own; lookupworkingfolder stands for the working directory.
struct lookupfolder {
  std::intptr_t value;
};
extern const lookupfolder lookupworkingfolder;
lookupfolder openlookupfolder(const char* path);  // lookupworkingfolder when it cannot be opened
void closelookupfolder(lookupfolder folder);
// A stream for reading name inside folder only if it is a regular file, opened without waiting
// (a FIFO, a device); else null with errno (EISDIR for a folder, EINVAL for anything else).
FILE* openregularstream(lookupfolder folder, const char* name);
long long streamsize(FILE* stream);             // bytes of the open file; -1 when the system cannot say
int seekstream(FILE* stream, uint64_t offset);  // the stream's next read at offset; 0 or -1
// Up to count bytes at offset, read past the stream's buffer; returns how many there were.
size_t readstreamat(FILE* stream, uint64_t offset, unsigned char* out, size_t count);

//--------------------------------------------------------------------------- saving
// A new file under path for writing, created only if nothing at all has the name (not even a
// link); with like, it is private until it takes that file's owner and mode where the system lets
// it, and then the access list of the file at likepath (one that cannot be carried over leaves
// the new file to its owner alone, so that access is never widened). Null with errno (EEXIST:
// the name is taken).
FILE* createnewfile(const char* path, const fileinfo* like, const char* likepath = nullptr);
// Holds the new file at path, open in stream, as a file being written, for as long as the hold
// is not released (also when stream is closed), so that removeabandonedfiles passes it over: a
// hold, or -1 where the system keeps no holds. -2: another program found the file first and is
// removing it (close the stream and make another).
int holdnewfile(const char* path, FILE* stream);
void releasefile(int hold);
// Removes the files in folder whose names istemporary(name, stem) takes, that belong to this
// user and that no one holds: those of saves that were killed. Where the system keeps no holds,
// a file untouched for ten minutes counts as abandoned. Nothing else is opened or removed.
void removeabandonedfiles(const char* folder, int (*istemporary)(const char* name, const char* stem), const char* stem);
// The existing regular file at path, opened for writing over in place without waiting, only
// while it is still the file that was looked at: 0 with the stream; -1 when it cannot be opened
// so (nothing touched); else the error of making its stream.
int openinplace(const char* path, const fileinfo& looked, FILE*& stream);
// Flushes, cuts the file to length (when length >= 0), syncs it to disk and closes the stream;
// 0 or the first error met. The stream is closed in any case. With like, the new file gets like's
// mode once more after its bytes are written, where writing took bits of it away.
int finishfile(FILE* stream, long long length, const fileinfo* like = nullptr);
int replacefile(const char* from, const char* to);  // renames over to; 0 or the error
void syncfolderof(const char* path);                // makes a rename in path's folder durable, if it can
void removefile(const char* path);
void randomnoise(unsigned char* bytes, size_t count);  // unpredictable bytes, for names no one else picks

//--------------------------------------------------------------------------- folders
// Reads a folder's entries one at a time: nextfolderentry gives each name (the system's "." and
// ".." too) and null at the end; entryisfolder tells of the name just given 1 a folder, 0 not,
// -1 when it cannot be told (a link to nothing), following links and asking only when needed.
struct folderreader {
  void* handle;
  const char* name;
  std::string folder;
  int knownkind;  // what the listing said with the name: 1, 0, or -1 when it must be asked
};
int openfolderreader(folderreader& reader, const char* path);  // 1 open, 0 not
const char* nextfolderentry(folderreader& reader);
int entryisfolder(folderreader& reader);
void closefolderreader(folderreader& reader);

// One folder, private to the user whatever the umask: 0 made, EEXIST a folder is there (another
// program may just have made it), else the error.
int makefolder(const char* path);
void removefolder(const char* path);   // an empty folder
int maywritefolder(const char* path);  // 1 when the user may make files in the folder
int maywritefile(const char* path);    // 1 when the user may write the file
int changefolder(const char* path);    // the working directory; 0 or the error
// A link (or copy) at path to the data at target, replacing one that leads nowhere; a file
// there is kept, and a link to target that another program made at the same moment is success.
// 1 in place; 0 failed, with one line on stderr naming program.
int linkdata(const char* path, const char* target, const char* program);

//--------------------------------------------------------------------------- the process
std::string runningprogrampath();                // the running executable, links resolved; empty when unknown
std::string playerdatafolder(const char* name);  // the player's own folder for a program's data; empty without a home
int setenvironment(const char* name, const char* value);  // 0 or the error
// From now on the end of the program's terminal (a hang-up) is only noted, for hangupseen, unless
// the program was started to ignore it.
void watchhangup();
int hangupseen();  // 1 once the terminal has hung up
// From now on Ctrl+C (SIGINT) and SIGTERM are only noted, for stopseen, unless the program was
// started to ignore them: the first asks it to end the way closing its window does. A second one
// ends it at once, even while its frame loop cannot run (a buffer swap that never returns), with
// one line on stderr naming program: by that signal, nothing saved; once stopstatus has been
// called, with that status, the settings saved.
void watchstopsignals(const char* program);
int stopseen();               // 1 once the first stop signal has come
void stopstatus(int status);  // the settings are saved: the status a second stop signal ends the program with
void ignoreclosedpipes();     // a write to a pipe nobody reads fails with EPIPE instead of ending the program
