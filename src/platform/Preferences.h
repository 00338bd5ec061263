#pragma once
// Small persistent settings (volume, unlocked levels, cash...) kept as named 32-bit integers in
// <folder>/prefs.json. Every change is applied in memory at once (reads see it) and handed to the
// writer in the frame of the change: the engine calls Flush at the end of every frame, before a
// scene switch and when it shuts down, so a frame with a hundred kills makes one durable write,
// not a hundred. The write is atomic: after a crash or a power loss the file holds either the
// old or the new content, never a mix.
// The durable write (a temporary file, its sync, the rename, the folder's sync) waits for the
// disk, so natively the engine's store makes it on a writer thread of its own: a change is on
// disk within one write's time of its frame, and the frame never waits for the disk. A snapshot
// that comes while a write is under way waits for it (a write is never cut short) and is
// replaced by any later one (the latest content wins). The outcome of every write (done, or what
// went wrong) is taken in on the frame's own thread at the next flush or wait, so what the store
// reports lags by at most the write in flight. A store made without the writer thread (the
// default of a plain Preferences) writes before Flush returns. The browser has no thread to spare
// and its files live in memory, so the page's store keeps the latest content for a write the page
// makes between frames, from a timer and an idle callback, and at once when the page is hidden
// (StoreWrites::Deferred).
// A file we cannot understand is never overwritten; it is moved aside so nothing the player earned
// is destroyed by a bug or a bad edit.
//
// A value that is not a 32-bit integer spoils only its own key: the key plays as unset, a copy of
// the file as it was is kept aside (as a damaged file is) and the other keys keep their values.
//
// One store, one game: a store holds an advisory lock (prefs.json.lock next to the file) for its
// whole life. A second store on a locked file reads it, tells the player, and saves nothing; it
// never replaces, truncates or moves the file. Each writer's temporary file has a name of its own.
//
// Limits: the file is read only when it is a regular file of at most kMaxFileBytes (a FIFO, a
// device or a huge file is refused and left alone) whose JSON nests at most kMaxDepth deep (a
// deeper one is damaged); content larger than kMaxFileBytes is never saved, since it could not be
// read back. A prefs.json that is a symbolic link keeps its link: reads and writes go to the file
// it points at.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/JsonInput.h"

namespace engine {

/// Thrown by the crash hook to stand in for the process dying in the middle of a save.
class PreferencesCrash : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The file operations of the store, one call per step of a save (create, write, sync, close,
/// rename, folder sync), so a test can stand between the store and the disk and cut the power
/// after any step. Every call returns "" on success or what went wrong, naming the path.
class StoreFiles {
 public:
  enum class Kind { Missing, Regular, Other };
  virtual ~StoreFiles() = default;
  /// Reads a whole file of at most `limit` bytes; `kind` says what is at `file` even on failure.
  virtual std::string Read(const std::filesystem::path& file, size_t limit, std::string& out, Kind& kind) = 0;
  /// Creates or truncates `file` for writing; `handle` is valid until Close, even when a later step fails.
  virtual std::string Create(const std::filesystem::path& file, int& handle) = 0;
  virtual std::string Write(int handle, std::string_view bytes) = 0;
  virtual std::string Sync(int handle) = 0;
  virtual std::string Close(int handle) = 0;
  virtual std::string Rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  /// Makes the renames inside `folder` durable.
  virtual std::string SyncFolder(const std::filesystem::path& folder) = 0;
  /// Removes a file; true when there was one to remove.
  virtual bool Remove(const std::filesystem::path& file) = 0;
  virtual bool Exists(const std::filesystem::path& file) = 0;
  /// Where the content of `file` really lives: the file a symbolic link points at, else `file`.
  virtual std::filesystem::path Resolve(const std::filesystem::path& file) = 0;
  virtual std::string CreateFolders(const std::filesystem::path& folder) = 0;

  enum class LockState {
    Held,    ///< this store is the only one on the file
    Busy,    ///< another store (another game) holds it
    Failed,  ///< no lock to be had here (`problem` says why): the store goes on without one
  };
  /// Takes the advisory lock `lockFile` stands for without waiting; a held lock stays until
  /// Unlock(handle). Files no other process can see need no lock: by default it is always had.
  virtual LockState Lock(const std::filesystem::path& lockFile, int& handle, std::string& problem) {
    (void)lockFile;
    handle = -1;
    problem.clear();
    return LockState::Held;
  }
  virtual void Unlock(int handle) { (void)handle; }
  /// The names of the entries of `folder`, to find what unfinished saves left; none by default.
  virtual std::vector<std::string> List(const std::filesystem::path& folder) {
    (void)folder;
    return {};
  }
};

/// The operating system's files.
std::shared_ptr<StoreFiles> SystemStoreFiles();

/// Where a store makes its durable writes.
enum class StoreWrites {
  Synchronous,  ///< Flush writes before it returns (and a test can stand between it and the disk step by step).
  Background,   ///< Flush hands the content to the store's writer thread and returns at once (natively;
                ///< the browser build writes synchronously instead).
  Deferred,     ///< Flush only notes that the content changed; WriteDeferred (or a wait, or closing
                ///< the store) writes the latest content, outside the frame (the page's store).
};

class Preferences {
 public:
  using Values = std::map<std::string, int32_t, std::less<>>;

  /// The largest store file that is read (1 MiB); a bigger one is refused and left as it is.
  static constexpr size_t kMaxFileBytes = size_t{1} << 20;
  /// The deepest nesting of arrays and objects a store file may have (as a scene file).
  static constexpr int kMaxDepth = kMaxJsonDepth;

  /// Where a save should "crash" (see SetCrashPointForTesting).
  enum class CrashPoint {
    None,
    AfterTempWrite,  ///< The new content is written and synced to the temporary file, not yet renamed.
  };

  /// Opens (creating the folder if needed) the store in `folder`. Never throws for bad files:
  /// problems are logged, kept in Problems(), and the store starts empty. With
  /// StoreWrites::Background the files are used from the writer thread once the store is open, and
  /// from there only.
  explicit Preferences(std::filesystem::path folder, std::shared_ptr<StoreFiles> files = SystemStoreFiles(),
                       StoreWrites writes = StoreWrites::Synchronous);
  /// Waits for the write in flight, writes what is still unwritten and stops the writer thread.
  ~Preferences();

  // Two live objects on one file would overwrite each other's changes.
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
  void SetInt(std::string_view key, int32_t value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  /// Writes the changes made since the last flush, if any, durably (one write for all of them):
  /// at once, or by handing a snapshot to the writer thread. Takes in the outcomes of the writer's
  /// finished writes first. A failed write is logged once and tried again at the next flush that
  /// has a new change, and when the store closes.
  void Flush();
  /// Blocks until the writer thread has nothing in hand and takes in the outcomes of its writes:
  /// afterwards the disk, Problems(), HasUnsavedChanges() and NothingSaved() are as they would be
  /// after synchronous writes. Does not hand over changes not yet flushed. Nothing to wait for
  /// when the store writes synchronously; a deferred write waiting is made at once.
  void WaitForWrites();
  /// StoreWrites::Deferred: true while a flushed change waits for WriteDeferred.
  bool WritePending() const { return deferred_; }
  /// StoreWrites::Deferred: writes the latest content now, if a flushed change waits for it (one
  /// write for every change flushed since the last one). Nothing to do in the other modes.
  void WriteDeferred();
  /// True while changes wait for the next flush or for their write (or could not be written).
  bool HasUnsavedChanges() const { return dirty_; }
  /// True when changes were made and not one of them could be written: a run that saved nothing.
  bool NothingSaved() const { return dirty_ && savesDone_ == 0; }
  StoreWrites Writes() const { return writes_; }
  /// Why the latest changes are not on disk: the last failed write, or what keeps this store from
  /// saving at all ("" when nothing stands in the way).
  const std::string& SaveProblem() const { return saveEnabled_ ? lastSaveProblem_ : noSaveReason_; }

  /// What went wrong with the store since it was opened, one line each, for the player to be
  /// told (a damaged file set aside, a file that cannot be read, a write that failed).
  const std::vector<std::string>& Problems() const { return problems_; }

  const Values& All() const { return values_; }
  std::filesystem::path FilePath() const { return file_; }

  /// Makes the next save throw PreferencesCrash at `point`. The hook disarms itself once it fires,
  /// so a failing test cannot leak a crash into the next one; the store that "crashed" saves no more.
  /// With the writer thread the save that "crashes" runs there, and the throw comes from the flush
  /// or wait that takes its outcome in.
  static void SetCrashPointForTesting(CrashPoint point);

 private:
  struct SaveOutcome;
  class Writer;

  /// One durable write of `values` to `target` (`file` is the name the player knows).
  static SaveOutcome Write(StoreFiles& files, const std::filesystem::path& file, const std::filesystem::path& target,
                           const Values& values, uint64_t change);

  void Load();
  void Save();
  void TakeOutcomes();
  void Apply(const SaveOutcome& outcome);
  void Problem(const std::string& text);
  void NoSaving(const std::string& line);
  void TakeLock();
  void RemoveLeftovers();
  void KeepBadKeys(const std::string& text, const std::vector<std::string>& badKeys);

  std::shared_ptr<StoreFiles> files_;
  std::filesystem::path folder_;
  std::filesystem::path file_;    // what the player knows: <folder>/prefs.json
  std::filesystem::path target_;  // where its bytes live (the file a link points at)
  Values values_;
  StoreWrites writes_;
  uint64_t change_ = 0;   // counts the changes: a write done tells which content it holds
  bool dirty_ = false;    // the content in memory is not on disk
  bool pending_ = false;  // changed since the last flush
  bool deferred_ = false; // StoreWrites::Deferred: flushed, and waiting for WriteDeferred
  int64_t savesDone_ = 0;
  std::string lastSaveProblem_;
  std::vector<std::string> problems_;
  // Off when the existing file could not be read or set aside: saving would destroy it.
  bool saveEnabled_ = true;
  std::string noSaveReason_;
  bool otherGame_ = false;  // another store holds the lock: touch nothing on disk
  int lockHandle_ = -1;  // released when the store closes
  std::unique_ptr<Writer> writer_;  // started at the first hand-over; stopped first on closing
};

/// The store's file inside its folder (what a command must never write over).
inline constexpr const char* kPreferencesFileName = "prefs.json";

/// The folder the game keeps its preferences in: $BATTLE_PREFS_DIR, else $XDG_DATA_HOME/battle,
/// else $HOME/.local/share/battle, else ./.battle-prefs (empty variables count as unset).
std::filesystem::path DefaultPreferencesFolder();

}  // namespace engine
