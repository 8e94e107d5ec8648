/*
 * Tests how desktop objects are built and stored: the setup-string builders, CreateDesktopObjects
 * turning the script's folder, program, shadow and object lists into shell objects and log
 * records, the shell's answers to each create flag, and loading a damaged store. Objects are read
 * back through DesktopObjects(), which reads the store C:\OS2\WPSOBJ.INI. Find looks an object up
 * by id, and SetupText flattens its stored setup pairs so that whole setups can be compared as one
 * string.
 */
#include <string>

#include "engine/desktop_objects.h"
#include "engine/install_log.h"
#include "engine_fixture.h"
#include "os2/wps.h"
#include "payload/install_script.h"

namespace {

class DesktopObjectsTest : public EngineTest {
 protected:
  // Linear search by object id. The pointer points into `all`, so it is only valid while that
  // vector lives, and it is null when no object matches.
  const WpsObject* Find(const std::vector<WpsObject>& all, const std::string& id) {
    for (const WpsObject& o : all)
      if (o.objectId == id) return &o;
    return nullptr;
  }
  // Every pair ends in ';', so {ICONFILE, F.ICO} gives "ICONFILE=F.ICO;". The empty setup gives
  // "".
  std::string SetupText(const WpsObject& o) {
    std::string s;
    for (const auto& [k, v] : o.setup) s += k + "=" + v + ";";
    return s;
  }
};

// Each builder drops empty arguments, but the builders differ at the edges. Shadow strings always
// end in ';', while folder, program and class strings do not. A folder with no icon but an id
// begins with ';'.
TEST_F(DesktopObjectsTest, SetupStringsLeaveOutEmptyItems) {
  struct Case {
    std::string composed, expected;
  } cases[] = {
      {FolderSetupString("", "<F>", "ALWAYSSORT=YES"), ";OBJECTID=<F>;ALWAYSSORT=YES"},
      {FolderSetupString("C:\\F.ICO", "", ""), "ICONFILE=C:\\F.ICO"},
      {FolderSetupString("", "", ""), ""},
      {ProgramSetupString("C:\\Z\\VXOPTION.EXE", "", "<P>", ""),
       "EXENAME=C:\\Z\\VXOPTION.EXE;OBJECTID=<P>"},
      {ProgramSetupString("X.EXE", "X.ICO", "<P>", "STARTUPDIR=C:\\Z"),
       "EXENAME=X.EXE;ICONFILE=X.ICO;OBJECTID=<P>;STARTUPDIR=C:\\Z"},
      {ShadowSetupString("<WP_SYSTEM>", ""), "SHADOWID=<WP_SYSTEM>;"},
      {ShadowSetupString("<WP_SYSTEM>", "<S>"), "SHADOWID=<WP_SYSTEM>;OBJECTID=<S>;"},
      {ClassSetupString("", "LOCATOR=http://x"), "LOCATOR=http://x"},
      {ClassSetupString("<U>", "LOCATOR=http://x"), "OBJECTID=<U>;LOCATOR=http://x"},
      {ClassSetupString("<U>", ""), "OBJECTID=<U>"},
      {FolderSetupString(std::string(300, 'i'), "<F>", ""),  // beyond any fixed buffer: kept whole
       "ICONFILE=" + std::string(300, 'i') + ";OBJECTID=<F>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.composed, c.expected);
}

TEST_F(DesktopObjectsTest, ListsBecomeObjectsAndRecordsAndASecondRunUpdates) {
  // Each list entry has a fixed number of fields: five for folders, six for programs, four for
  // shadows and five for other objects. Entries run on in one comma list.
  InstallScript.FolderList = "Kelvaro ZOVA^Graphics,,<WP_DESKTOP>,<KELVARO_DESKTOP>,ALWAYSSORT=YES";
  InstallScript.ProgramList =
      "Options,%USERPATH%\\vxoption.exe,,<KELVARO_DESKTOP>,<KELVARO_OPTIONS>,";
  InstallScript.ShadowList = "System,<WP_SYSTEM>,<KELVARO_DESKTOP>,<KELVARO_SYSTEM>";
  InstallScript.ObjectList = "Home page,WPUrl,<KELVARO_DESKTOP>,,LOCATOR=http://example.org,"
                             "Nothing,,<KELVARO_DESKTOP>,<NONE>,";
  // These are the same lists again, with %USERPATH% expanded to C:\ZOVA from SetUp.
  const std::string records =
      "<WPSFolderAdd>,Kelvaro ZOVA^Graphics,,<WP_DESKTOP>,<KELVARO_DESKTOP>,ALWAYSSORT=YES\r\n"
      "<WPSProgramAdd>,Options,C:\\ZOVA\\vxoption.exe,,<KELVARO_DESKTOP>,<KELVARO_OPTIONS>,\r\n"
      "<WPSShadowAdd>,System,<WP_SYSTEM>,<KELVARO_DESKTOP>,<KELVARO_SYSTEM>\r\n"
      "<WPSObjectAdd>,Home page,WPUrl,<KELVARO_DESKTOP>,,LOCATOR=http://example.org\r\n"
      "<WPSObjectAdd>,Nothing,,<KELVARO_DESKTOP>,<NONE>,\r\n";
  const std::string header = "[Kelvaro ZOVA Graphics]\r\n<Version>,2.1\r\n<Start>\r\n";
  // Each run opens its own log section, with a product heading, version and <Start>, and
  // EndLogSection closes it with <End>. Two runs therefore give two identical sections.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(OpenLog(), 0);
    CreateDesktopObjects();
    EndLogSection();
  }
  EXPECT_EQ(LogText(), header + records + "<End>\r\n" + header + records + "<End>\r\n");

  std::vector<WpsObject> all = DesktopObjects();
  size_t stored = 0;
  // Only objects not flagged standard count. The id'd folder, program and shadow stay one each,
  // and the id-less home page exists twice, which makes five.
  for (const WpsObject& o : all) stored += !o.standard;
  // Objects with ids are updated, not duplicated; the one without an id is
  // made again (as the shell does); the classless entry made nothing.
  EXPECT_EQ(stored, 5u);
  const WpsObject* folder = Find(all, "<KELVARO_DESKTOP>");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->className, "WPFolder");
  EXPECT_EQ(folder->title, "Kelvaro ZOVA^Graphics");
  EXPECT_EQ(folder->location, "<WP_DESKTOP>");
  // OBJECTID does not appear in the stored setup; only the remaining pairs do.
  EXPECT_EQ(SetupText(*folder), "ALWAYSSORT=YES;");
  const WpsObject* program = Find(all, "<KELVARO_OPTIONS>");
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(SetupText(*program), "EXENAME=C:\\ZOVA\\vxoption.exe;");
  const WpsObject* shadow = Find(all, "<KELVARO_SYSTEM>");
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(SetupText(*shadow), "SHADOWID=<WP_SYSTEM>;");
  EXPECT_EQ(Find(all, "<NONE>"), nullptr);
  EXPECT_NE(DesktopTree().find("  Kelvaro ZOVA^Graphics (WPFolder) <KELVARO_DESKTOP>"),
            std::string::npos);
}

TEST_F(DesktopObjectsTest, AListEndingInACommaRecordsAnEmptyLastEntry) {
  // The trailing comma starts one more entry with a single empty field. It is logged padded to
  // four empty fields, and the shell refuses to create it.
  InstallScript.ShadowList = "System,<WP_SYSTEM>,<WP_DESKTOP>,,";
  ASSERT_EQ(OpenLog(), 0);
  CreateDesktopObjects();
  EndLogSection();
  EXPECT_NE(LogText().find("<WPSShadowAdd>,System,<WP_SYSTEM>,<WP_DESKTOP>,\r\n"
                           "<WPSShadowAdd>,,,,\r\n<End>\r\n"),
            std::string::npos);
  EXPECT_EQ(DesktopObjects().size() - 14, 1u);  // the shell refused the empty one
}

// Steps run in order and build on each other. The program and shadows go into <F>, and the later
// update and replace act on <F>. A nonzero handle means the object was made.
TEST_F(DesktopObjectsTest, TheShellAnswersLikeTheWorkplaceShell) {
  Write("C:\\DOCS\\README.TXT", "x");
  struct Step {
    const char* what;
    const char* className;
    const char* title;
    const char* setup;
    const char* location;
    ULONG flags;
    // A location may be the id of a folder object or an existing directory path. An empty or
    // unknown location, or an object that is not a folder, fails.
    bool created;
  } steps[] = {
      {"a folder on the desktop", "WPFolder", "F", "OBJECTID=<F>", "<WP_DESKTOP>", CO_FAILIFEXISTS, true},
      {"the same id again fails", "WPFolder", "F2", "OBJECTID=<F>", "<WP_DESKTOP>", CO_FAILIFEXISTS, false},
      {"a program inside it", "WPProgram", "P", "EXENAME=X.EXE;OBJECTID=<P>", "<F>", CO_FAILIFEXISTS, true},
      {"a location that is not a folder", "WPProgram", "Q", "EXENAME=X.EXE", "<P>", CO_FAILIFEXISTS, false},
      {"a missing location", "WPFolder", "G", "", "<NOWHERE_ELSE>", CO_FAILIFEXISTS, false},
      {"an empty location", "WPFolder", "G", "", "", CO_FAILIFEXISTS, false},
      {"a folder path as location", "WPFolder", "G", "", "C:\\DOCS", CO_FAILIFEXISTS, true},
      {"a missing folder path", "WPFolder", "G", "", "C:\\NODOCS", CO_FAILIFEXISTS, false},
      {"an unknown class", "NoSuchClass", "U", "", "<WP_DESKTOP>", CO_FAILIFEXISTS, false},
      {"a shadow of a file", "WPShadow", "S", "SHADOWID=C:\\DOCS\\README.TXT;", "<F>", CO_FAILIFEXISTS, true},
      {"a shadow of nothing", "WPShadow", "S", "SHADOWID=C:\\DOCS\\NONE.TXT;", "<F>", CO_FAILIFEXISTS, false},
      {"a shadow without target", "WPShadow", "S", ";", "<F>", CO_FAILIFEXISTS, false},
      {"update keeps the handle and merges", "WPFolder", "F3", "OBJECTID=<F>;ICONFILE=F.ICO", "<WP_DESKTOP>", CO_UPDATEIFEXISTS, true},
      {"replace makes it anew, without its contents", "WPFolder", "F4", "OBJECTID=<F>", "<WP_OS2SYS>", CO_REPLACEIFEXISTS, true},
  };
  HOBJECT folder = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    HOBJECT h = WinCreateObject(s.className, s.title, s.setup, s.location, s.flags);
    EXPECT_EQ(h != 0, s.created);
    // Keeps the first folder's handle, so that the update step can check that CO_UPDATEIFEXISTS
    // returns the same one.
    if (std::string(s.what) == "a folder on the desktop") folder = h;
    if (std::string(s.what) == "update keeps the handle and merges") {
      EXPECT_EQ(h, folder);
      std::vector<WpsObject> now = DesktopObjects();
      const WpsObject* f = Find(now, "<F>");
      ASSERT_NE(f, nullptr);
      // An update keeps the old title and merges the new setup pairs in, while replacing takes the
      // new title and location and drops the objects the folder held.
      EXPECT_EQ(f->title, "F");
      EXPECT_EQ(SetupText(*f), "ICONFILE=F.ICO;");
    }
  }
  std::vector<WpsObject> all = DesktopObjects();
  const WpsObject* f = Find(all, "<F>");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->title, "F4");
  EXPECT_EQ(f->location, "<WP_OS2SYS>");
  EXPECT_EQ(Find(all, "<P>"), nullptr);  // went with the replaced folder
  // The store is readable text, written whole.
  std::string store = Read("C:\\OS2\\WPSOBJ.INI");
  // Each object is stored as key=value lines ending in CR LF, and no temporary store file is left
  // after writing.
  EXPECT_NE(store.find("class=WPFolder\r\ntitle=F4\r\nlocation=<WP_OS2SYS>\r\nobjectid=<F>\r\n"),
            std::string::npos);
  EXPECT_FALSE(Exists("C:\\OS2\\WPSOBJ.$$$"));
}

TEST_F(DesktopObjectsTest, ADamagedStoreKeepsWhatCanBeRead) {
  // The explicit length of 103 keeps the embedded NUL. The junk line, the unterminated section and
  // the line without '=' are passed over, while the complete object <A> is still loaded.
  Write("C:\\OS2\\WPSOBJ.INI", std::string("garbage\0\n[object 131072]\nclass=WPFolder\ntitle=A%0AB\n"
                                           "location=<WP_DESKTOP>\nobjectid=<A>\n[object x\nset K\n",
                                           103));
  std::vector<WpsObject> all = DesktopObjects();
  const WpsObject* a = Find(all, "<A>");
  ASSERT_NE(a, nullptr);
  // %0A in a stored title is read back as a line feed.
  EXPECT_EQ(a->title, "A\nB");
  // The recovered folder still works as a location for new objects.
  EXPECT_NE(WinCreateObject("WPProgram", "P", "EXENAME=X", "<A>", CO_FAILIFEXISTS), 0u);
}

}  // namespace
