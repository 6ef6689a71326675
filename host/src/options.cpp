/*
 * Turns the command line of trmhost into a HostOptions, words the faults and the usage text in
 * English or Russian, and sets up the settings folder a session runs on. ParseArguments finds the
 * language first, then walks the arguments once and stops at the first fault. The filled options
 * then go to SessionSettings, which points the environment variable TRM_SETTINGS_DIR at a folder
 * while it lives and puts back the former value when destroyed. Its constructor cannot return a
 * failure, so Ready has to be asked before the session relies on the folder.
 */
#include "trmhost/options.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "trmhost/hosttext.h"

namespace trm::host {

namespace {

// The match is exact and case-sensitive, so "DWG" is refused. On false the host already in the
// options stays, and the caller words the fault.
bool ParseHost(const std::string& value, HostOptions& options) {
    if (value == "dwg")
        options.host = kDwgHost;
    else if (value == "inventor")
        options.host = kInventorHost;
    else
        return false;
    return true;
}

// Used twice: by LanguageAsked on a scratch HostOptions, where a false result is ignored, and by
// ParseArguments, where it becomes an error.
bool ParseLanguage(const std::string& value, HostOptions& options) {
    if (value == "en")
        options.language = Language::English;
    else if (value == "ru")
        options.language = Language::Russian;
    else
        return false;
    return true;
}

// In each pair the English text comes first and the Russian second. Both must carry the same %1,
// since the caller hands over one list of values whatever the language.
constexpr HostText kUnknownArgument{"unknown argument \"%1\"", "неизвестный аргумент \"%1\""};
constexpr HostText kNeedsValue{"%1 needs a value", "%1 требует значения"};
constexpr HostText kHostTakes{"--host takes dwg or inventor, not \"%1\"", "--host принимает dwg или inventor, а не \"%1\""};
constexpr HostText kLangTakes{"--lang takes en or ru, not \"%1\"", "--lang принимает en или ru, а не \"%1\""};

// The language the faults are said in: the one --lang names, wherever it stands.
Language LanguageAsked(const std::vector<std::string>& args) {
    // A scratch object, so the scan touches nothing of the caller's and yields the default
    // language when no usable --lang is found.
    HostOptions options;
    // Comparing i + 1 with the size keeps args[i + 1] in range and also copes with an empty list,
    // where size() - 1 would wrap round. The scan does not stop at a match, so the last recognised
    // value wins.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--lang")
            ParseLanguage(args[i + 1], options);
    }
    return options.language;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, HostOptions& options, std::string& error) {
    // Set before the walk so that a fault standing ahead of --lang is already worded in its
    // language: with "--bad --lang ru" the complaint about --bad comes out in Russian.
    options.language = LanguageAsked(args);
    const bool russian = options.language == Language::Russian;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--debug") {
            options.debug = true;
            continue;
        }
        if (option == "--check") {
            options.check = true;
            continue;
        }
        // Help does not end the walk: a faulty argument after it still makes the parse fail.
        if (option == "--help") {
            options.help = true;
            continue;
        }
        // Every option that gets past this test takes a value, so a new one with a value must be
        // added here as well as below. A new switch belongs above, with its own continue.
        if (option != "--host" && option != "--lang" && option != "--doc" && option != "--script" &&
            option != "--settings") {
            error = Worded(kUnknownArgument, russian, {option});
            return false;
        }
        // An empty value counts as a missing one, because an empty string in the options means
        // "not given" to SessionSettings.
        if (i + 1 == args.size() || args[i + 1].empty()) {
            error = Worded(kNeedsValue, russian, {option});
            return false;
        }
        // Advancing i here steps over the value, so it is not read as an option next. With "--doc
        // a.dwg --debug", i goes from 0 to 1 for the file name and the loop moves on to 2.
        const std::string& value = args[++i];
        // The option name is tested first, so the parser runs only on its own option's value.
        // Options read before a fault stay filled in, so after false the caller should use only
        // the error.
        if (option == "--host" && !ParseHost(value, options)) {
            error = Worded(kHostTakes, russian, {value});
            return false;
        }
        if (option == "--lang" && !ParseLanguage(value, options)) {
            error = Worded(kLangTakes, russian, {value});
            return false;
        }
        if (option == "--doc")
            options.document = value;
        if (option == "--script")
            options.script = value;
        if (option == "--settings")
            options.settings = value;
    }
    return true;
}

namespace {

// Adjacent literals join into one string, and the single comma between the two blocks is what
// separates the English text from the Russian. A change to the options has to be made in both.
constexpr HostText kUsage{
    "usage: trmhost [--host dwg|inventor] [--lang en|ru] [--doc FILE] [--script FILE] [--settings DIR] [--debug]\n"
    "               [--check] [--help]\n"
    "Without --script the actions are read from the terminal; --help (or the action \"command help\")\n"
    "lists the commands of the host and of the loaded plug-ins and the script actions.\n"
    "Document: --doc FILE opens FILE and saves it at the end; a FILE that does not exist is made new\n"
    "(trmhost says so at the start), in a folder that must exist and may be written.\n"
    "A failed command: a script is all or nothing. Its other lines still play, but the document is not\n"
    "saved (trmhost names the line that failed) and trmhost ends with 1. At the terminal a failed or\n"
    "mistyped command is reported on standard error and undone, the session goes on, the document\n"
    "keeps what succeeded and is saved, and trmhost ends with 1 to say that a command failed.\n"
    "SIGINT, SIGTERM or SIGHUP end the session as the end of its input does: at the terminal the work\n"
    "is saved; a script stopped before its end saves nothing. trmhost says so on standard error.\n"
    "play \"FILE\": a relative FILE is looked for in the folder of the script that plays it (at the\n"
    "terminal, in the current folder).\n"
    "Settings: a script runs on an empty settings folder of its own, removed when it ends, so that\n"
    "values remembered by another run do not change what it meets; --settings DIR runs it on DIR\n"
    "instead. From the terminal the settings are those of TRM_SETTINGS_DIR, else ~/.config/trm.\n"
    "--check: after every command what each object of the document must be is checked (a pipe is drawn\n"
    "as its path, an undo gives back the document as it was, ...); a broken invariant fails the command,\n"
    "naming the object, the invariant and the values. What the document breaks as it is opened is said\n"
    "at the start. Debug builds check without the option.\n",
    "использование: trmhost [--host dwg|inventor] [--lang en|ru] [--doc ФАЙЛ] [--script ФАЙЛ] [--settings ПАПКА]\n"
    "                       [--debug] [--check] [--help]\n"
    "Без --script действия читаются с терминала; --help (или действие \"command help\") перечисляет\n"
    "команды хоста и загруженных модулей и действия сценария.\n"
    "Документ: --doc ФАЙЛ открывает ФАЙЛ и сохраняет его в конце; ФАЙЛ, которого нет, создаётся новым\n"
    "(trmhost сообщает об этом в начале) в папке, которая должна существовать и быть доступной для записи.\n"
    "Неудачная команда: сценарий выполняется целиком или никак. Остальные его строки выполняются, но\n"
    "документ не сохраняется (trmhost называет строку со сбоем), и trmhost завершается с кодом 1. На\n"
    "терминале о неудачной или неверно набранной команде сообщается в стандартный поток ошибок, она\n"
    "отменяется, сеанс продолжается, документ сохраняет то, что удалось, и записывается, а trmhost\n"
    "завершается с кодом 1, сообщая, что команда не выполнена.\n"
    "SIGINT, SIGTERM или SIGHUP завершают сеанс так же, как конец ввода: на терминале работа\n"
    "сохраняется; сценарий, остановленный до конца, не сохраняет ничего. trmhost сообщает об этом в\n"
    "стандартный поток ошибок.\n"
    "play \"ФАЙЛ\": относительный ФАЙЛ ищется в папке сценария, который его выполняет (на терминале —\n"
    "в текущей папке).\n"
    "Настройки: сценарий выполняется на собственной пустой папке настроек, удаляемой по его окончании,\n"
    "чтобы значения, запомненные другим запуском, не меняли того, что он встречает; --settings ПАПКА\n"
    "выполняет его на этой папке. С терминала действуют настройки из TRM_SETTINGS_DIR, иначе\n"
    "из ~/.config/trm.\n"
    "--check: после каждой команды проверяется, каким должен быть каждый объект документа (труба\n"
    "нарисована по своему пути, отмена возвращает документ таким, каким он был, ...); нарушение\n"
    "проваливает команду с указанием объекта, правила и значений. Нарушения документа, найденные при\n"
    "открытии, сообщаются в начале. Отладочные сборки проверяют и без этого параметра.\n"};

}  // namespace

std::string Usage(Language language) {
    return Worded(kUsage, language == Language::Russian);
}

// An explicit folder wins, whether or not there is a script. It is not recorded in m_scratch, so
// the destructor leaves it on disk.
SessionSettings::SessionSettings(const HostOptions& options) {
    if (!options.settings.empty()) {
        Use(options.settings);
        return;
    }
    // A terminal session without --settings leaves the environment untouched.
    if (options.script.empty())
        return;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::string pattern = (error ? std::filesystem::path("/tmp") : base) / "trmhost-settings-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string,
    // and on success it holds the name of the new folder. On failure the environment is unchanged
    // and m_scratch stays empty, leaving the destructor nothing to undo.
    if (!mkdtemp(pattern.data())) {
        m_error = "no settings folder could be made from " + pattern;
        return;
    }
    m_scratch = pattern;
    Use(m_scratch);
}

SessionSettings::~SessionSettings() {
    // A variable that was unset before is removed again rather than left empty, as the two states
    // differ for whoever reads it.
    if (m_changed && m_hadPrevious)
        setenv("TRM_SETTINGS_DIR", m_previous.c_str(), 1);
    else if (m_changed)
        unsetenv("TRM_SETTINGS_DIR");
    // The error_code overload keeps a failed removal from throwing a filesystem error out of the
    // destructor.
    std::error_code ignored;
    if (!m_scratch.empty())
        std::filesystem::remove_all(m_scratch, ignored);
}

// Overwrites the caller's error in either case, clearing it when the folder is ready.
bool SessionSettings::Ready(std::string& error) const {
    error = m_error;
    return m_error.empty();
}

void SessionSettings::Use(const std::string& folder) {
    if (const char* previous = std::getenv("TRM_SETTINGS_DIR")) {
        m_hadPrevious = true;
        // Copied into a string before setenv runs, since that call may invalidate the pointer
        // getenv returned.
        m_previous = previous;
    }
    setenv("TRM_SETTINGS_DIR", folder.c_str(), 1);
    m_changed = true;
}

}  // namespace trm::host
