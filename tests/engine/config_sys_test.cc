/*
 * Exercises the CONFIG.SYS editor on three kinds of script field: plain lines to add, SET
 * variables and path lists. The table cases go through Apply, which parses a starting text,
 * applies the fields, logs the change records, and then compares ConfigText() and the records with
 * the expected ones. The later tests call EditConfigSys on real files under the fixture's C drive.
 * They check that the file is rewritten whole, that a temporary name of the rewrite's own is used,
 * and that a missing file stays missing.
 */
#include <cstdio>
#include <string>

#include "engine/config_sys.h"
#include "engine/install_log.h"
#include "engine_fixture.h"
#include "os2/files.h"
#include "payload/install_script.h"

namespace {

// Builds the exact record the log holds for each removed or added line: a tag, the CONFIG.SYS name
// that Apply sets, the line as it stood, and CR LF.
std::string Rem(const std::string& line) { return "<CFRemLine>,C:\\CONFIG.SYS," + line + "\r\n"; }
std::string Add(const std::string& line) { return "<CFAddLine>,C:\\CONFIG.SYS," + line + "\r\n"; }

// One table row: `before` is the file text, `after` the expected ConfigText(), and `records` the
// expected log output in order, empty when nothing changed.
struct EditCase {
  const char* name;
  std::string before;
  std::string lines, sets, paths;  // the three script fields
  std::string after;
  std::string records;
};

class ConfigSysTest : public EngineTest {
 protected:
  // Runs the edit on `before` in memory; returns the records written.
  std::string Apply(const EditCase& c) {
    // The records go to a temporary file so that they can be read back, and ConfigFileName is set
    // first because every record carries it.
    std::FILE* log = std::tmpfile();
    InstallLogStream = log;
    ConfigFileName = "C:\\CONFIG.SYS";
    ParseConfigLines(c.before);
    ApplyConfigChanges(c.lines, c.sets, c.paths);
    LogConfigRecords();
    // After writing, ftell is the number of bytes logged, which sizes the buffer before rewinding
    // to read them all back.
    std::string records(static_cast<size_t>(std::ftell(log)), '\0');
    std::rewind(log);
    EXPECT_EQ(std::fread(records.data(), 1, records.size(), log), records.size());
    std::fclose(log);
    // The stream is closed just above, so the global is cleared rather than left pointing at it.
    InstallLogStream = nullptr;
    return records;
  }
};

TEST_F(ConfigSysTest, EditsFollowTheMatchingRules) {
  // A 10000-character line and a line holding a NUL byte and a lone CR check that nothing is cut.
  // The seven-byte length is needed because constructing from the literal alone would stop at the
  // NUL.
  const std::string longLine(10000, 'x');
  const std::string odd = std::string("REM a\0b", 7) + "\rstray";
  // Fields are comma lists, with SET records in groups of name, value and mode, and path records
  // in pairs. For example, path pair LIBPATH,C:\P\DLL on "LIBPATH=.;C:\OS2\DLL" first adds the
  // missing ';', then appends the value and a closing ';'. This removes the old line and adds the
  // new one.
  const EditCase cases[] = {
      {"equal lines are removed ignoring case, also back to back",
       "device=x:\\os2\\a.sys /q\r\ndevice=x:\\os2\\a.sys /q\r\nREM end\r\n",
       "DEVICE=X:\\OS2\\A.SYS /Q", "", "",
       "REM end\r\nDEVICE=X:\\OS2\\A.SYS /Q\r\n",
       Rem("device=x:\\os2\\a.sys /q") + Rem("device=x:\\os2\\a.sys /q") +
           Add("DEVICE=X:\\OS2\\A.SYS /Q")},
      {"blanks count when lines are compared",
       "DEVICE=X:\\OS2\\A.SYS  /Q\r\n", "DEVICE=X:\\OS2\\A.SYS /Q", "", "",
       "DEVICE=X:\\OS2\\A.SYS  /Q\r\nDEVICE=X:\\OS2\\A.SYS /Q\r\n", Add("DEVICE=X:\\OS2\\A.SYS /Q")},
      {"a commented copy stays", "REM DEVICE=A.SYS\r\n", "DEVICE=A.SYS", "", "",
       "REM DEVICE=A.SYS\r\nDEVICE=A.SYS\r\n", Add("DEVICE=A.SYS")},
      {"variables in added lines are expanded", "", "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS /Q", "",
       "", "DEVICE=C:\\OS2\\QRXHELP.SYS /Q\r\n", Add("DEVICE=C:\\OS2\\QRXHELP.SYS /Q")},
      {"a list ending in a comma adds no empty line", "A\r\n", "B,", "", "", "A\r\nB\r\n",
       Add("B")},
      {"an empty item removes every empty line and adds one", "A\r\n\r\nB\r\n\r\n", "X,,Y", "",
       "", "A\r\nB\r\nX\r\n\r\nY\r\n", Add("X") + Rem("") + Rem("") + Add("") + Add("Y")},
      {"SET mode 1 replaces the line found with blanks and other case", "set Name = old\r\n", "",
       "NAME,new,1", "", "SET NAME=new\r\n", Rem("set Name = old") + Add("SET NAME=new")},
      {"SET mode 0 keeps an existing line", "SET NAME=old\r\n", "", "NAME,new,0", "",
       "SET NAME=old\r\n", ""},
      {"SET of a missing variable appends it", "REM\r\n", "", "NAME,%BOOTDRIVE%:\\X,0", "",
       "REM\r\nSET NAME=C:\\X\r\n", Add("SET NAME=C:\\X")},
      {"SET finds \"SET \" anywhere in the line", "REM SET NAME=x\r\n", "", "NAME,y,1", "",
       "SET NAME=y\r\n", Rem("REM SET NAME=x") + Add("SET NAME=y")},
      {"a last SET record without mode item keeps an existing line", "SET B=1\r\n", "",
       "A,1,1,B,2", "", "SET B=1\r\nSET A=1\r\n", Add("SET A=1")},
      {"a last SET record with only a name is ignored", "", "", "A,1,1,B", "", "SET A=1\r\n",
       Add("SET A=1")},
      {"a value already in the list, in other case, changes nothing",
       "LIBPATH=.;C:\\P\\DLL;\r\n", "", "", "LIBPATH,c:\\p\\dll", "LIBPATH=.;C:\\P\\DLL;\r\n", ""},
      {"a value that is part of a longer listed folder changes nothing",
       "LIBPATH=.;C:\\A\\B;\r\n", "", "", "LIBPATH,C:\\A", "LIBPATH=.;C:\\A\\B;\r\n", ""},
      {"a list without its last ';' gets one before the value", "LIBPATH=.;C:\\OS2\\DLL\r\n", "",
       "", "LIBPATH,C:\\P\\DLL", "LIBPATH=.;C:\\OS2\\DLL;C:\\P\\DLL;\r\n",
       Rem("LIBPATH=.;C:\\OS2\\DLL") + Add("LIBPATH=.;C:\\OS2\\DLL;C:\\P\\DLL;")},
      {"the list's key is found with blanks and in other case", "libpath = .;X\r\n", "", "",
       "LIBPATH,Y", "libpath = .;X;Y;\r\n", Rem("libpath = .;X") + Add("libpath = .;X;Y;")},
      {"a missing list is appended", "REM\r\n", "", "", "LIBPATH,%BOOTDRIVE%:\\P", "REM\r\nLIBPATH=C:\\P;\r\n",
       Add("LIBPATH=C:\\P;")},
      {"a last path record without value is ignored", "", "", "", "PATH,A,LIBPATH", "PATH=A;\r\n",
       Add("PATH=A;")},
      {"the three kinds run in order: lines, variables, lists", "", "L", "V,1,0", "P,Q",
       "L\r\nSET V=1\r\nP=Q;\r\n", Add("L") + Add("SET V=1") + Add("P=Q;")},
      {"a last line without line end is kept and ends in CR LF", "A\r\nB", "", "", "", "A\r\nB\r\n",
       ""},
      {"LF-only line ends become CR LF, empty lines survive", "A\n\nB\n", "", "", "",
       "A\r\n\r\nB\r\n", ""},
      {"an item with a line break adds one line only", "", "A\r\nB", "N\nV,1,1", "", "A\r\nSET N=1\r\n",
       Add("A") + Add("SET N=1")},
      {"long lines, NUL bytes and stray CRs are kept whole", longLine + "\r\n" + odd + "\r\n", "N",
       "", "", longLine + "\r\n" + odd + "\r\nN\r\n", Add("N")},
  };
  for (const EditCase& c : cases) {
    // Names the failing row, since every row runs through the same loop.
    SCOPED_TRACE(c.name);
    std::string records = Apply(c);
    EXPECT_EQ(ConfigText(), c.after);
    EXPECT_EQ(records, c.records);
  }
}

TEST_F(ConfigSysTest, EditConfigSysRewritesTheFileInOneStep) {
  // 3 << 20 makes a 3 MiB line of 'y'. The last line "last" has no line end, so the expected text
  // gives it CR LF before the appended DEVICE line.
  std::string before = "REM first\r\nLIBPATH=.;C:\\OS2\\DLL\r\n" + std::string(3 << 20, 'y') + "\r\nlast";
  Write("C:\\CONFIG.SYS", before);
  InstallScript.ConfigLineList = "DEVICE=%BOOTDRIVE%:\\OS2\\QRXHELP.SYS /Q";
  InstallScript.PathListAdditions = "LIBPATH,%USERPATH%\\DLL";
  EditConfigSys();
  // %USERPATH% is C:\ZOVA from the fixture's SetUp, which is where C:\ZOVA\DLL comes from.
  EXPECT_EQ(Read("C:\\CONFIG.SYS"), "REM first\r\nLIBPATH=.;C:\\OS2\\DLL;C:\\ZOVA\\DLL;\r\n" +
                                        std::string(3 << 20, 'y') +
                                        "\r\nlast\r\nDEVICE=C:\\OS2\\QRXHELP.SYS /Q\r\n");
  // Nothing is left behind under the old fixed temporary name, and the parsed lines are released
  // after the write.
  EXPECT_FALSE(Exists("C:\\CONFIG.$$$"));
  EXPECT_TRUE(ConfigLines.empty());
}

// Another writer's temporary file of the old fixed name is neither used
// nor disturbed: each rewrite makes a name of its own.
TEST_F(ConfigSysTest, ARewriteUsesATemporaryNameOfItsOwn) {
  Write("C:\\CONFIG.SYS", "REM keep\r\n");
  Write("C:\\CONFIG.$$$", "another installer's half-written file");
  InstallScript.ConfigLineList = "DEVICE=A.SYS";
  EditConfigSys();
  EXPECT_EQ(Read("C:\\CONFIG.SYS"), "REM keep\r\nDEVICE=A.SYS\r\n");
  EXPECT_EQ(Read("C:\\CONFIG.$$$"), "another installer's half-written file");
  // An empty text list means no message box was raised during the rewrite.
  EXPECT_TRUE(presenter_.Texts().empty());
}

TEST_F(ConfigSysTest, AMissingConfigSysIsNotCreated) {
  InstallScript.ConfigLineList = "DEVICE=A.SYS";
  // A missing file makes LoadConfigLines return 1 and leaves ConfigFileName empty, so the
  // following EditConfigSys writes nothing.
  EXPECT_EQ(LoadConfigLines("C:\\CONFIG.SYS"), 1);
  EXPECT_EQ(ConfigFileName, "");
  EditConfigSys();
  EXPECT_FALSE(Exists("C:\\CONFIG.SYS"));
}

}  // namespace
