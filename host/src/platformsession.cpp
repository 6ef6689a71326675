#include "trmhost/platformsession.h"
#include "trmhost/hosttext.h"

#include <algorithm>
#include <map>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <span>

#include <unistd.h>

#include "tmtyp/calccatalog.h"
#include "tmtyp/context.h"
#include "tmtyp/database.h"
#include "tmtyp/defparams.h"
#include "tmtyp/document.h"
#include "tmtyp/drawcontext.h"
#include "tmtyp/drawingpicture.h"
#include "tmtyp/events.h"
#include "tmtyp/format.h"
#include "tmtyp/notificator.h"
#include "tmtyp/numbertext.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/parametricpart.h"
#include "tmtyp/propertygrid.h"
#include "tmtyp/stream.h"
#include "tmtyp/stylemanager.h"
#include "tmtyp/transactions.h"
#include "win/errors.h"
#include "win/eventlog.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/hostidentity.h"
#include "win/oleauto.h"
#include "win/resource.h"
#include "win/script.h"
#include "win/text.h"
#include "win/userdriver.h"

namespace trm::host {

namespace {

// The documents of the Inventor-type host are parts and assemblies: model documents.
void MarkModelDocument(ITmDocument* document) {
    if (document && CurrentHost() == kInventorHost)
        document->setModelDocument(true);
}

// Reads "x,y,z"; false when it is not three finite numbers the geometry can take.
bool ReadPoint(const std::u16string& text, TmGePoint3d& point) {
    return ParseCoordinates(ToUtf8(text), point.x, point.y, point.z);
}

// Why the host command that ran last refused, in words; empty when its status says it all.
std::string gRefusal;

HRESULT Refuse(std::string reason) {
    gRefusal = std::move(reason);
    return E_INVALIDARG;
}

// A typed value in a refusal: quoted, and cut when it is long.
std::string Quoted(const std::u16string& text) {
    return "\"" + Shortened(ToUtf8(text)) + "\"";
}

bool RussianSession();

std::string Said(const HostText& text, const std::vector<std::string>& values = {}) {
    return Worded(text, RussianSession(), values);
}

constexpr HostText kNotAPoint{"%1 is not %2 of three finite numbers (none larger than 1e9 in size)",
                              "%1 — не %2 из трёх конечных чисел (ни одно не больше 1e9 по модулю)"};
constexpr HostText kNotATitleField{"%1 is not a title-block field; the fields are %2",
                                   "%1 — не поле основной надписи; поля: %2"};
constexpr HostText kFormatGivenFirst{"the field Format is the sheet size, given first",
                                     "поле Format — это формат листа, он задаётся первым"};
constexpr HostText kAnOrigin{"an origin x,y,z", "начало x,y,z"};
constexpr HostText kADrag{"a drag dx,dy,dz", "смещение ручки dx,dy,dz"};
constexpr HostText kAMove{"a move dx,dy,dz", "перемещение dx,dy,dz"};
constexpr HostText kACopyMove{"a copy's move dx,dy,dz", "смещение копии dx,dy,dz"};
constexpr HostText kNotAKey{"%1 is not the key of a library element (a number such as 19075000000001.0)",
                            "%1 — не ключ элемента библиотеки (число, например 19075000000001.0)"};
constexpr HostText kBadAxes{"%1 are no X and Y axes: the two must be given, each as x,y,z of finite numbers, not of "
                            "length 0, and square to each other",
                            "%1 — не оси X и Y: задаются обе, каждая как x,y,z из конечных чисел, ненулевой длины и "
                            "перпендикулярно друг другу"};
constexpr HostText kNoElement{"the parts library has no element of the key %1", "в библиотеке деталей нет элемента с ключом %1"};
constexpr HostText kGripOutOfRange{"%1 is out of range", "%1 вне диапазона"};
constexpr HostText kGripNotWhole{"%1 is not a whole number", "%1 — не целое число"};
constexpr HostText kGripIndexIs{": a grip's index is a whole number, and the object's grips are numbered %1",
                                ": номер ручки — целое число, а ручки объекта пронумерованы %1"};
constexpr HostText kGripsNumbered{"%1 is out of range: the object's grips are numbered %2",
                                  "%1 вне диапазона: ручки объекта пронумерованы %2"};
constexpr HostText kGripRange{"0 to %1", "от 0 до %1"};
constexpr HostText kNoGrips{"%1 is out of range: the object has no grips", "%1 вне диапазона: у объекта нет ручек"};
constexpr HostText kGripAny{"0 or more", "от 0 и выше"};
constexpr HostText kNoCopyForm{"%1 cannot be copied: it keeps no stored form to copy",
                               "объект «%1» нельзя скопировать: у него нет записанного вида для копии"};
constexpr HostText kNoCopyRead{"%1 cannot be copied: its stored form does not read back",
                               "объект «%1» нельзя скопировать: его записанный вид не читается обратно"};
constexpr HostText kCopyRefused{"%1 refused a copy by %2: no copy is made, for the reason it gave",
                                "объект «%1» отклонил копирование на %2: копия не сделана, по причине, "
                                "которую он назвал"};
constexpr HostText kCopyRefusedSaying{"%1 refused a copy by %2: %3", "объект «%1» отклонил копирование на %2: %3"};
constexpr HostText kNoCopyMove{"%1 cannot be copied: it cannot be moved to the copy's place (%2)",
                               "объект «%1» нельзя скопировать: его нельзя переместить на место копии (%2)"};
constexpr HostText kNoNotification{"no line of the notification list holds %1",
                                   "ни одна строка списка уведомлений не содержит %1"};
constexpr HostText kPictureNeedsName{"the picture needs a file name", "для рисунка нужно имя файла"};
constexpr HostText kPictureOwnFile{"%1 is the document's own file: the picture would take its place",
                                   "%1 — файл самого документа: рисунок занял бы его место"};
constexpr HostText kPictureFolder{"%1 is a folder, not a picture file", "%1 — папка, а не файл рисунка"};
constexpr HostText kPictureDevice{"%1 is a pipe or a device, not a picture file", "%1 — канал или устройство, а не файл рисунка"};
constexpr HostText kPictureNothing{"the document holds no object: there is nothing to draw",
                                   "в документе нет объектов: рисовать нечего"};
constexpr HostText kPictureNoFolder{"the folder %1 of the picture does not exist", "папки рисунка %1 нет"};
constexpr HostText kPictureFolderIsFile{"%1, named as the folder of the picture, is a file, not a folder",
                                        "%1, названный папкой рисунка, — файл, а не папка"};
constexpr HostText kPictureNotWritable{"the folder %1 of the picture cannot be written (%2)",
                                       "в папку рисунка %1 нельзя записывать (%2)"};
constexpr HostText kPictureView{"%1 is neither last nor a view: sheet, plan, front, side or iso",
                                "%1 — ни last, ни вид: sheet, plan, front, side или iso"};
constexpr HostText kPictureSecondView{"%1 is a second view: a picture takes one", "%1 — второй вид: рисунок берёт один"};
constexpr HostText kPictureNotWritten{"%1 could not be written", "не удалось записать %1"};
constexpr HostText kPictureArguments{
    "drawingPicture needs the PNG file to write, then last for the last object only, then a view: sheet, plan, "
    "front, side or iso",
    "drawingPicture нужен файл PNG для записи, затем last, чтобы нарисовать только последний объект, затем вид: "
    "sheet, plan, front, side или iso"};
constexpr HostText kPictureNameFirst{"%1 is no file name: the picture's file name comes first, then last and the view",
                                     "%1 — не имя файла: сначала идёт имя файла рисунка, затем last и вид"};
constexpr HostText kPictureSecondLast{"last is given twice", "last указан дважды"};
constexpr HostText kPictureLastDrawsNothing{"the last object of the document draws nothing: there is nothing to draw",
                                            "последний объект документа ничего не рисует: рисовать нечего"};
constexpr HostText kPictureObjectsDrawNothing{"the objects of the document draw nothing: there is nothing to draw",
                                              "объекты документа ничего не рисуют: рисовать нечего"};
constexpr HostText kPictureReadOnly{"%1 is read-only: the picture would take its place",
                                    "%1 только для чтения: рисунок занял бы его место"};
constexpr HostText kNeedsDocument{"it needs a document, and none is open (start trmhost with --doc FILE)",
                                  "ей нужен документ, а он не открыт (запустите trmhost с --doc ФАЙЛ)"};

std::string NotAPoint(const std::u16string& text, const HostText& what) {
    return Said(kNotAPoint, {Quoted(text), Said(what)});
}

std::string NotAnObject(const std::u16string& text) {
    if (RussianSession())
        return Quoted(text) + " — не объект документа (номер, last или last-N; \"command objects\" перечисляет их)";
    return Quoted(text) + " is not an object of the document (a number, last or last-N; \"command objects\" lists them)";
}

// What a command is asked to do with an object, in both languages.
struct Deed {
    const char* english;
    const char* russian;
};
constexpr Deed kErase{"erased", "удалить"};
constexpr Deed kCopy{"copied", "скопировать"};
constexpr Deed kMove{"moved", "переместить"};
constexpr Deed kGripDrag{"dragged by a grip", "изменить ручкой"};
constexpr Deed kPropertySet{"given a property", "изменить в списке свойств"};
constexpr Deed kEdit{"edited", "изменить"};

// Why TEXT names no object the command can work on: an object of the document that could not be
// read when the document was opened (its record did not read as its class, or no plug-in knows
// the class) is kept as its bytes, and no command changes it; any other text names no object.
std::string NoObjectRefusal(const std::u16string& text, const Deed& deed) {
    int number = 0;
    if (!ParseObjectNumber(ToUtf8(text), number))
        return NotAnObject(text);
    const std::string kept = KeptUnreadRefusal(number, deed.english, deed.russian);
    return kept.empty() ? NotAnObject(text) : kept;
}

// The commands that work on the active document: the host's own that do, and every command of
// a plug-in, as a CAD host offers them only with a drawing open. Without one they are refused
// in words.
// An analysis is kept in the document: without one, the person is told before filling its
// dialogs rather than after them; one not named right is refused for its name first.
bool NeedsDocument(const std::string& name, const std::vector<std::u16string>& args) {
    static const char* const kNames[] = {"insertPart", "drawingPicture", "grip", "move", "copy", "property", "erase",
                                         "documentProperty", "sheetFormat", "objects", "edit", "update", "matchProperties"};
    if (std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames))
        return true;
    if (name == "analysis")
        return args.size() == 1 && FindCalculator(args.front());
    const std::vector<RegisteredCommand> registered = RegisteredCommands();
    return std::any_of(registered.begin(), registered.end(), [&](const RegisteredCommand& command) {
        return !command.module.empty() && ToUtf8(command.name) == name;
    });
}

// The plug-in commands one host kind alone offers: a route is laid out in the 3D model of the
// Inventor-type host, the bending data are written for a pipe of the DWG-type host's drawing.
std::string OnlyHostOf(const std::string& name) {
    if (name == "route" || name == "testStartPL")
        return "inventor";
    return name == "exportBendingData" ? "dwg" : "";
}

// Why a plug-in command that one host kind alone offers is refused by this one; empty when it is
// not so refused.
std::string HostKindRefusal(const std::string& name) {
    const bool russian = RussianSession();
    const std::string onlyOn = OnlyHostOf(name);
    if (onlyOn == "inventor" && CurrentHost() != kInventorHost)
        return russian ? "\"" + name + "\" — не команда хоста типа DWG: она прокладывает трассу в 3D-модели, которая есть "
                                       "только у хоста типа Inventor (--host inventor)"
                       : "\"" + name + "\" is no command of the DWG-type host: it lays out a route in a 3D model, which "
                                       "only the Inventor-type host offers (--host inventor)";
    if (onlyOn == "dwg" && name == "exportBendingData" && CurrentHost() != kDwgHost)
        return russian ? "\"exportBendingData\" — не команда хоста типа Inventor: она записывает данные гибки трубы "
                         "чертежа хоста типа DWG (--host dwg)"
                       : "\"exportBendingData\" is no command of the Inventor-type host: it writes the bending data of a "
                         "pipe of the DWG-type host's drawing (--host dwg)";
    return "";
}

// What a plug-in's command needs that the command itself does not say when it lacks it (it ends
// without a word): the host kind that offers it, the argument it takes. Empty when nothing
// stands in its way.
std::string PluginCommandRefusal(const std::string& name, const std::vector<std::u16string>& args) {
    if (std::string refused = HostKindRefusal(name); !refused.empty())
        return refused;
    const bool russian = RussianSession();
    if (name != "specexport")
        return "";
    const std::string kinds = russian ? "0 таблицы чертежа, 1 книга Excel, 2 Kordapex, 3 DBF или 5 дерево документа"
                                      : "0 drawing tables, 1 workbook (Excel), 2 Kordapex, 3 DBF or 5 document tree";
    if (args.empty())
        return (russian ? "specexport нужен вид экспорта: " : "specexport needs the kind of export: ") + kinds;
    int kind = -1;
    if (!ParseWholeNumber(ToUtf8(args[0]), kind) || kind < 0 || kind > 5 || kind == 4)
        return Quoted(args[0]) + (russian ? " — не вид экспорта: " : " is not a kind of export: ") + kinds;
    return "";
}

// Where a part is put and how it is turned: its origin and its X and Y axes in the model.
struct PartPlace {
    TmGePoint3d origin;
    TmGeVector3d xAxis{1, 0, 0}, yAxis{0, 1, 0};
};

// "[x,y,z [X-axis Y-axis]]": the axes, when given, both, of some length and square to each other.
bool ReadPlace(const std::vector<std::u16string>& args, PartPlace& place) {
    if (args.size() > 1 && !ReadPoint(args[1], place.origin))
        return false;
    if (args.size() <= 2)
        return true;
    TmGePoint3d x, y;
    if (args.size() != 4 || !ReadPoint(args[2], x) || !ReadPoint(args[3], y))
        return false;
    place.xAxis = x.asVector();
    place.yAxis = y.asVector();
    return !place.xAxis.isZeroLength() && !place.yAxis.isZeroLength() &&
           std::fabs(place.xAxis.normal().dotProduct(place.yAxis.normal())) < 1e-9;
}

// "insertPart KEY [x,y,z [X-axis Y-axis]]": a part of the library element with that key placed
// in the document, as a person inserts a library part in the CAD host; its script's "insert"
// handler runs then. The part is moved and turned from where its element draws it, so its work
// points (its ports) come along. The placement is one transaction: a part whose insert failed or
// was cancelled does not stay, nor does anything its script changed meanwhile.
HRESULT InsertPart(const std::vector<std::u16string>& args) {
    double key = 0;
    PartPlace place;
    if (args.empty() || args.size() > 4)
        return E_INVALIDARG;
    if (!ParseFiniteNumber(ToUtf8(args[0]), key))
        return Refuse(Said(kNotAKey, {Quoted(args[0])}));
    if (args.size() > 1 && !ReadPoint(args[1], place.origin))
        return Refuse(NotAPoint(args[1], kAnOrigin));
    if (!ReadPlace(args, place))
        return Refuse(Said(kBadAxes, {Quoted(args.size() > 3 ? args[2] + u" " + args[3] : args[2])}));
    TComPtr<ITmObject> object = gpTmObjManager->createObject(CLSID_TmParametricPart);
    auto* part = dynamic_cast<ITmIfaceEB98CA4F*>(object.Get());
    if (!part)
        return E_FAIL;
    HRESULT status = part->setElementKey(key);
    if (status == E_FAIL)
        return Refuse(Said(kNoElement, {Quoted(args[0])}));
    if (FAILED(status))
        return status;
    const TmGeVector3d x = place.xAxis.normal(), y = place.yAxis.normal();
    const TmGePoint3d zero(0, 0, 0);
    part->transformBy(TmGeMatrix3d::alignCoordSys(zero, TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0),
                                                  TmGeVector3d(0, 0, 1), place.origin, x, y, x.crossProduct(y)));
    gpTmTransManager->startTransaction();
    status = gpTmObjManager->appendObject(part);
    if (SUCCEEDED(status))
        status = part->fireEvent(u"insert", nullptr);
    if (FAILED(status) || TmPartEditCancelled(*part))
        gpTmTransManager->abortTransaction();
    else
        gpTmTransManager->endTransaction();
    return status;
}

// An object of the active document as scripts name it: its number, "last" or "last-N".
ITmEntity* EntityNamed(const std::u16string& text) {
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    int number = 0;
    if (!ParseObjectNumber(ToUtf8(text), number))
        return nullptr;
    return document ? dynamic_cast<ITmEntity*>(document->objectByNumber(number)) : nullptr;
}

// Why INDEX names no grip of the entity; empty when it names one. An entity that does not list
// its grip points is left to answer for itself; one that lists none (a straight pipe) has none.
std::string GripRefusal(ITmEntity& entity, const std::u16string& text, INT& index) {
    TrmArray<TmGePoint3d> points;
    const bool answers = SUCCEEDED(entity.GetGripPoints(points, 0));
    const bool listed = answers && points.GetSize() > 0;
    const std::string range = listed ? Said(kGripRange, {std::to_string(points.GetSize() - 1)}) : Said(kGripAny);
    if (!ParseWholeNumber(ToUtf8(text), index)) {
        double number = 0;
        const bool finite = ParseFiniteNumber(ToUtf8(text), number);
        return Said(finite && number == std::floor(number) ? kGripOutOfRange : kGripNotWhole, {Quoted(text)}) +
               Said(kGripIndexIs, {range});
    }
    if (answers && !listed)
        return Said(kNoGrips, {Quoted(text)});
    if (index < 0 || (listed && index >= points.GetSize()))
        return Said(kGripsNumbered, {Quoted(text), range});
    return "";
}

// The host regenerates an object after an edit of its geometry; an object that keeps no
// geometry apart from its data (a leader draws from its points) has nothing to regenerate, and
// its edit still stands and is committed.
HRESULT Regenerate(ITmEntity& entity) {
    const HRESULT status = entity.RefreshGeometry();
    return status == E_NOTIMPL ? S_OK : status;
}

// A failure the object gave no words for, said in words: what was asked of it, and by what.
HRESULT ObjectFailure(ITmEntity& entity, HRESULT status, const std::string& deed, const std::string& values) {
    const bool russian = RussianSession();
    const std::string named = ObjectName(&entity);
    if (status == E_NOTIMPL)
        return Refuse(russian ? "объект «" + named + "» не допускает " + deed + values
                              : named + " does not offer " + deed + values);
    // The object said why it keeps its place: the line quotes the words its box showed.
    if (status == E_ACCESSDENIED) {
        const std::string reason = ToUtf8(LastShownMessage());
        const std::string refused = (russian ? "объект «" + named + "» отклонил " : named + " refused ") + deed + values;
        if (!reason.empty())
            return Refuse(refused + ": " + reason);
        return Refuse(refused + (russian ? ": он остаётся как был, по причине, которую назвал"
                                         : ": it stays as it was, for the reason it gave"));
    }
    return Refuse(russian ? "объект «" + named + "» не смог выполнить " + deed + values
                          : named + " refused " + deed + values + ": the object could not carry it out");
}

// "grip OBJECT INDEX dx,dy,dz": the person drags a grip of the object by the vector; the host
// then regenerates the object.
HRESULT DragGrip(const std::vector<std::u16string>& args) {
    const bool russian = RussianSession();
    if (args.size() != 3)
        return E_INVALIDARG;
    ITmEntity* entity = EntityNamed(args[0]);
    INT index = 0;
    TmGePoint3d drag;
    if (!entity)
        return Refuse(NoObjectRefusal(args[0], kGripDrag));
    if (const std::string refused = GripRefusal(*entity, args[1], index); !refused.empty())
        return Refuse(refused);
    if (!ReadPoint(args[2], drag))
        return Refuse(NotAPoint(args[2], kADrag));
    TrmArray<INT> grips;
    grips.Add(index);
    HRESULT status = entity->MoveGripPoints(grips, drag.asVector());
    if (SUCCEEDED(status))
        status = Regenerate(*entity);
    if (FAILED(status))
        return ObjectFailure(*entity, status, russian ? "перетаскивание ручки " : "the drag of its grip ",
                             ToUtf8(args[1]) + (russian ? " на " : " by ") + ToUtf8(args[2]));
    return gpTmObjManager->updateObject(entity, 0);
}

// "move OBJECT dx,dy,dz": the person moves the object with the host's move command; the parts
// linked to it hear that it moved, and the host regenerates it.
HRESULT MoveObject(const std::vector<std::u16string>& args) {
    if (args.size() != 2)
        return E_INVALIDARG;
    ITmEntity* entity = EntityNamed(args[0]);
    TmGePoint3d offset;
    if (!entity)
        return Refuse(NoObjectRefusal(args[0], kMove));
    if (!ReadPoint(args[1], offset))
        return Refuse(NotAPoint(args[1], kAMove));
    HRESULT status = entity->TransformBy(TmGeMatrix3d::translation(offset.asVector()));
    if (SUCCEEDED(status))
        status = Regenerate(*entity);
    if (FAILED(status))
        return ObjectFailure(*entity, status, RussianSession() ? "перемещение на " : "a move by ", ToUtf8(args[1]));
    return gpTmObjManager->updateObject(entity, 0);
}

// "copy OBJECT dx,dy,dz": the person copies the object with the host's copy command. The copy
// is the object's stored form read into a new object of its class, moved by the vector and
// appended in one transaction; it then hears that it is a copy, and the document that the
// command's copies are in it.
HRESULT CopyObject(const std::vector<std::u16string>& args) {
    if (args.size() != 2)
        return E_INVALIDARG;
    ITmEntity* entity = EntityNamed(args[0]);
    TmGePoint3d offset;
    if (!entity)
        return Refuse(NoObjectRefusal(args[0], kCopy));
    if (!ReadPoint(args[1], offset))
        return Refuse(NotAPoint(args[1], kACopyMove));
    TComPtr<ITmObject> object = gpTmObjManager->createObject(*entity->getClassID());
    auto* copy = dynamic_cast<ITmEntity*>(object.Get());
    TObjPtr<ITrmStream> stream;
    if (!copy || FAILED(trmCreateStream(&stream.p, 0)) || !stream || FAILED(entity->Save(stream)))
        return Refuse(Said(kNoCopyForm, {ObjectName(entity)}));
    stream->seek(0, kTrmSeekStart);
    if (FAILED(copy->Load(stream)))
        return Refuse(Said(kNoCopyRead, {ObjectName(entity)}));
    // Moved before it is in the document: it has no links of its own to follow it yet.
    HRESULT status = copy->TransformBy(TmGeMatrix3d::translation(offset.asVector()));
    // The object said why it keeps no copy there.
    if (status == E_ACCESSDENIED) {
        const std::string reason = ToUtf8(LastShownMessage());
        return Refuse(reason.empty() ? Said(kCopyRefused, {ObjectName(entity), ToUtf8(args[1])})
                                     : Said(kCopyRefusedSaying, {ObjectName(entity), ToUtf8(args[1]), reason}));
    }
    if (FAILED(status))
        return Refuse(Said(kNoCopyMove, {ObjectName(entity), StatusName(status)}));
    gpTmTransManager->startTransaction();
    status = gpTmObjManager->appendObject(copy);
    if (FAILED(status)) {
        gpTmTransManager->abortTransaction();
        return status;
    }
    copy->OnEvent(kTmEntityEventCopied);
    gpTmTransManager->endTransaction();
    TmFireDocumentEvent(kTmDocumentEventObjectsCopied, nullptr, nullptr);
    return gpTmObjManager->updateObject(copy, 0);
}

// "property OBJECT NAME VALUE": the person sets a property of the object in the host's
// property grid, as the script verb does; the host's edit then ends, as its sinks hear.
HRESULT SetObjectProperty(const std::vector<std::u16string>& args) {
    if (args.size() != 3)
        return E_INVALIDARG;
    int number = 0;
    if (!ParseObjectNumber(ToUtf8(args[0]), number) || !EntityNamed(args[0]))
        return Refuse(NoObjectRefusal(args[0], kPropertySet));
    std::string refusal;
    const HRESULT status = SetTypedProperty(number, args[1], args[2], refusal);
    gRefusal = refusal;
    // The grid goes on past a value the object kept its own for; the command did not do what
    // was asked, as when the object refuses it outright.
    return SUCCEEDED(status) && !refusal.empty() ? E_FAIL : status;
}

// "notification TEXT": the person clicks the first line of the notification list whose text
// holds TEXT.
HRESULT ClickNotification(const std::vector<std::u16string>& args) {
    if (args.size() != 1)
        return E_INVALIDARG;
    const std::string refusal = Said(kNoNotification, {Quoted(args[0])});
    if (!gpTmNotificator)
        return Refuse(refusal);
    for (const TmNotificationLine& line : gpTmNotificator->lines()) {
        if (std::u16string_view(line.text.GetString()).find(args[0]) != std::u16string_view::npos) {
            gpTmNotificator->activate(line.handle);
            return S_OK;
        }
    }
    return Refuse(refusal);
}

// Whether `path` names the file the document was read from or is saved to.
bool IsTheDocumentsFile(ITmDocument& document, const std::string& path) {
    TrmStringW own;
    if (FAILED(document.getPath(own)) || own.IsEmpty())
        return false;
    std::error_code ignored;
    return std::filesystem::weakly_canonical(path, ignored) ==
           std::filesystem::weakly_canonical(ToPosixPath(View(own.GetString())), ignored);
}

// Why no picture of the document can be written to `path`, before anything is drawn; empty when
// nothing stands in the way.
std::string PictureRefusal(ITmDocument& document, const std::string& path) {
    if (path.empty())
        return Said(kPictureNeedsName);
    if (IsTheDocumentsFile(document, path))
        return Said(kPictureOwnFile, {Quoted(FromUtf8(path))});
    std::error_code ignored;
    // A pipe would be waited on for ever, a device or a folder takes no picture.
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    if (std::filesystem::is_directory(status))
        return Said(kPictureFolder, {Quoted(FromUtf8(path))});
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return Said(kPictureDevice, {Quoted(FromUtf8(path))});
    // The mode bits stand as they do for the document's own save, also for a root session.
    if (std::filesystem::exists(status) && IsReadOnlyPath(path))
        return Said(kPictureReadOnly, {Quoted(FromUtf8(path))});
    if (document.objectCount() == 0)
        return Said(kPictureNothing);
    const std::filesystem::path folder = std::filesystem::absolute(path, ignored).parent_path();
    if (std::filesystem::exists(folder, ignored) && !std::filesystem::is_directory(folder, ignored))
        return Said(kPictureFolderIsFile, {folder.string()});
    if (!std::filesystem::is_directory(folder, ignored))
        return Said(kPictureNoFolder, {folder.string()});
    if (access(folder.c_str(), W_OK) != 0)
        return Said(kPictureNotWritable, {folder.string(), std::strerror(errno)});
    if (IsReadOnlyPath(folder.string()))
        return Said(kPictureNotWritable, {folder.string(), std::strerror(EACCES)});
    return "";
}

// "drawingPicture FILE [last] [VIEW]": what the active document draws (or only the object
// appended last), seen in the view (sheet, plan, front, side, iso; by default isometric for a 3D
// document and the sheet for a drawing or the last object), written as a PNG picture.
HRESULT DrawingPicture(const std::vector<std::u16string>& args) {
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    if (!document)
        return E_INVALIDARG;
    if (args.empty())
        return Refuse(Said(kPictureArguments));
    TmPictureView named = TmPictureView::Default;
    if (args[0] == u"last" || PictureViewByName(args[0], named))
        return Refuse(Said(kPictureNameFirst, {Quoted(args[0])}));
    bool last = false;
    bool viewGiven = false;
    TmPictureView view = TmPictureView::Default;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == u"last") {
            if (last)
                return Refuse(Said(kPictureSecondLast));
            last = true;
            continue;
        }
        if (viewGiven)
            return Refuse(Said(kPictureSecondView, {Quoted(args[i])}));
        viewGiven = true;
        if (!PictureViewByName(args[i], view))
            return Refuse(Said(kPictureView, {Quoted(args[i])}));
    }
    const std::string path = ToUtf8(args[0]);
    if (const std::string refused = PictureRefusal(*document, path); !refused.empty())
        return Refuse(refused);
    if (!last) {
        // Parts of a gear analysis, say, are objects that draw nothing.
        const auto picture = PaintDocumentPicture(document, view);
        if (picture.image.width == 0)
            return Refuse(Said(kPictureObjectsDrawNothing));
        return WritePng(picture.image, path) ? S_OK : Refuse(Said(kPictureNotWritten, {Quoted(args[0])}));
    }
    const trmWorkIDArray ids = document->objectIds();
    auto* entity = ids.GetSize() > 0 ? dynamic_cast<ITmEntity*>(document->findObject(ids.GetAt(ids.GetSize() - 1))) : nullptr;
    ITmGraphics* graphics = nullptr;
    if (!entity || FAILED(CreateRecordingGraphics(&graphics)))
        return E_FAIL;
    entity->Draw(graphics);
    if (PaintDrawnPicture(graphics->drawn(), view).image.width == 0) {
        graphics->Release();
        return Refuse(Said(kPictureLastDrawsNothing));
    }
    const bool written = WriteDrawnPicturePng(graphics->drawn(), path, view);
    graphics->Release();
    return written ? S_OK : Refuse(Said(kPictureNotWritten, {Quoted(args[0])}));
}

// "spur design, bevel strength, ...": the names "analysis" takes, from the calculation catalogue.
std::string AnalysisNames() {
    std::string names;
    for (const CalculatorEntry& entry : CalculatorEntries()) {
        const std::u16string name = CalculatorName(entry);
        if (!name.empty())
            names += (names.empty() ? "\"" : ", \"") + ToUtf8(name) + "\"";
    }
    return names.empty() ? std::string("(no calculator is registered)") : names;
}

std::string NotAParameterId(const std::u16string& text) {
    if (RussianSession())
        return Quoted(text) + " — не номер параметра платформы (целое число, например 16002)";
    return Quoted(text) + " is not the id of a platform parameter (a whole number such as 16002)";
}

// A mistyped id would be kept where no plug-in ever reads it.
std::string UnknownParameter(int id) {
    if (RussianSession())
        return "в параметрах платформы нет параметра " + std::to_string(id) + ": модули его не читают";
    return "the platform's options have no parameter " + std::to_string(id) + ": no plug-in reads it";
}

// Reads the platform parameter id of ARGS[0], refusing in words one that is no whole number or
// that no plug-in reads; nullptr when refused.
const TmParamSpec* ParameterNamed(const std::u16string& text, int& id) {
    if (!ParseWholeNumber(ToUtf8(text), id)) {
        Refuse(NotAParameterId(text));
        return nullptr;
    }
    const TmParamSpec* spec = TmRegisteredParam(id);
    if (!spec)
        Refuse(UnknownParameter(id));
    return spec;
}

// "editParameter ID": the person edits platform parameter ID in the host's parameter list; a
// plug-in may answer with a chooser of its own. Leaving it unchanged is no failure.
HRESULT EditParameter(const std::vector<std::u16string>& args) {
    int id = 0;
    if (args.size() != 1)
        return E_INVALIDARG;
    if (!ParameterNamed(args[0], id))
        return E_INVALIDARG;
    const HRESULT status = gpTmDefParamManager->editValue(id, gpTmContext->getMainWindow());
    if (status == E_NOTIMPL)
        return Refuse(RussianSession() ? "у параметра " + std::to_string(id) + " нет редактора: его значение вводят командой setParameter"
                                       : "parameter " + std::to_string(id) + " has no editor: type its value with setParameter");
    return status == S_FALSE ? S_OK : status;
}

std::string BoundText(double bound) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", bound);
    return text;
}

// What the register says a parameter takes, in words: "a whole number from 1 to 255".
std::string ParameterTakes(const TmParamSpec& spec, bool russian) {
    if (spec.kind == TmOptionKind::Switch)
        return russian ? "0 или 1 (true или false)" : "0 or 1 (true or false)";
    if (spec.kind == TmOptionKind::Text)
        return russian ? "текст" : "a text";
    const std::string range = (russian ? " от " : " from ") + BoundText(spec.least) + (russian ? " до " : " to ") +
                              BoundText(spec.most);
    if (spec.kind == TmOptionKind::Colour)
        return (russian ? "код цвета" : "a colour word") + range + (russian ? " (или шестнадцатеричный, 0xFFFFFF)" : " (or hexadecimal, 0xFFFFFF)");
    if (spec.kind == TmOptionKind::Whole)
        return (russian ? "целое число" : "a whole number") + range;
    return (russian ? "конечное число" : "a finite number") + range;
}

// Why the register refuses TYPED for the parameter; empty when it is a value of the parameter's
// kind and range, read as the platform's options read it ("2,5" and blanks around it taken).
std::string RegisterRefusal(const TmParamSpec& spec, const TRMVariant& held, const std::u16string& typed, bool russian) {
    TRMVariant value;
    switch (TmReadTyped(spec, held, typed, value)) {
    case TmTyped::Taken:
        return "";
    case TmTyped::OutOfRange:
        return (russian ? "вне диапазона: параметр принимает " : "it is out of its range: it takes ") +
               ParameterTakes(spec, russian);
    case TmTyped::NotOfKind:
        break;
    }
    return (russian ? "параметр принимает " : "it takes ") + ParameterTakes(spec, russian);
}

// Why the plug-ins did not take a value the register takes, in words, with what the parameter takes.
std::string ParameterRefusalWords(HRESULT status, const TmParamSpec& spec, bool russian) {
    std::string why;
    if (status == DISP_E_TYPEMISMATCH)
        why = russian ? "это не значение того вида, который хранит параметр" : "it is no value of the kind the parameter holds";
    else if (status == E_INVALIDARG)
        why = russian ? "модули не принимают для него это значение" : "the plug-ins do not take this value for it";
    else if (status == E_FAIL)
        why = russian ? "оно вне диапазона, который принимают модули" : "it is out of the range the plug-ins take for it";
    else
        why = (russian ? "платформа его не приняла: " : "the platform did not take it: ") + StatusName(status);
    return why + (russian ? "; параметр принимает " : "; it takes ") + ParameterTakes(spec, russian);
}

// What the plug-ins read for a parameter the platform holds no value for: the platform's look-ups
// answer off, 0 or an empty text, and that is the value in force.
std::string ValueReadWhenNoneHeld(const TmParamSpec& spec, bool russian) {
    if (spec.kind == TmOptionKind::Text)
        return russian ? "пустым текстом" : "an empty text";
    return "0";
}

// A number a parameter holds as the session's words say it (a decimal comma in Russian).
std::string NumberInWords(const TRMVariant& held) {
    return ToUtf8(FormatNumberInWords(held.ToDouble()).GetString());
}

// "setParameter ID VALUE": the person types VALUE for platform parameter ID in the platform's
// options, read by the kind the register gives the parameter. A value not of that kind or out
// of its range is refused at once; the plug-ins' sinks may refuse the rest, and the parameter
// then keeps what it held. The value taken is listed on standard output, a refusal is the
// command's failure; either is kept in the event log under "parameters".
HRESULT SetParameter(const std::vector<std::u16string>& args) {
    int id = 0;
    if (args.size() != 2)
        return E_INVALIDARG;
    const TmParamSpec* spec = ParameterNamed(args[0], id);
    if (!spec)
        return E_INVALIDARG;
    const bool russian = RussianSession();
    TRMVariant before;
    gpTmDefParamManager->getValue(before, id);
    std::string why = RegisterRefusal(*spec, before, args[1], russian);
    HRESULT status = E_INVALIDARG;
    if (why.empty()) {
        status = gpTmDefParamManager->typeValue(id, args[1]);
        if (status != S_OK)
            why = ParameterRefusalWords(status, *spec, russian);
    }
    TRMVariant held;
    const std::string kept = gpTmDefParamManager->getValue(held, id) == S_OK ? Shortened(ToUtf8(held.ToText().GetString()))
                                                                             : ValueReadWhenNoneHeld(*spec, russian);
    const std::string number = std::to_string(id);
    std::string line;
    if (status == S_OK)
        line = (russian ? "параметр " + number + ": " : "parameter " + number + " is ") + kept;
    else if (russian)
        line = "параметр " + number + ": значение " + Shortened(ToUtf8(args[1])) + " отклонено (" + why +
               "); параметр остаётся " + (held.GetType() == TRMVT_DOUBLE ? NumberInWords(held) : kept);
    else
        line = "parameter " + number + " refused " + Shortened(ToUtf8(args[1])) + " (" + why + "): it keeps " + kept;
    LogEvent("parameters", line);
    // A refused value is a failed command: a script names its line and saves nothing.
    if (status != S_OK)
        return Refuse(line);
    std::cout << line << "\n";
    return S_OK;
}

// "erase OBJECT": the person erases the object with the host's erase command.
HRESULT EraseObject(const std::vector<std::u16string>& args) {
    if (args.size() != 1)
        return E_INVALIDARG;
    ITmEntity* entity = EntityNamed(args[0]);
    if (!entity)
        return Refuse(NoObjectRefusal(args[0], kErase));
    return gpTmObjManager->eraseObject(entity);
}

// What an object is called in a listing: a library part by its element's name, any other
// object by its class's display name.

// "objects": the objects of the active document listed by number (standard output, and the
// event log under "objects"), so that a script shows what a command left in the document.
HRESULT ListObjects(const std::vector<std::u16string>& args) {
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    if (!document)
        return E_INVALIDARG;
    if (!args.empty())
        return Refuse(RussianSession() ? "после objects ничего не указывается" : "objects takes nothing after its name");
    const std::string count = std::to_string(document->objectCount());
    std::vector<std::string> lines{RussianSession() ? "объектов в документе: " + count
                                                    : "the document holds " + count + " objects"};
    for (INT i = 0; i < document->objectCount(); ++i) {
        ITmObject* object = document->objectAt(i);
        lines.push_back("  " + std::to_string(object->platformPart()->number()) + " " + ObjectName(object));
    }
    for (const std::string& line : lines) {
        LogEvent("objects", line);
        std::cout << line << "\n";
    }
    return S_OK;
}

// A field name mistyped would be kept where no title block shows it.
std::string NotATitleField(const std::u16string& name) {
    std::string known;
    for (const std::u16string& key : TitleBlockFieldKeys())
        known += (known.empty() ? "" : ", ") + ToUtf8(key);
    return Said(kNotATitleField, {Quoted(name), known});
}

// The sizes named as the sheet's own doors name them: "A0, A1, A2, A3 or A4".
std::string NotASheetSize(const std::u16string& text) {
    const std::vector<std::u16string>& sizes = SheetSizes();
    std::string named;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0)
            named += i + 1 < sizes.size() ? ", " : RussianSession() ? " или " : " or ";
        named += ToUtf8(sizes[i]);
    }
    return Quoted(text) + (RussianSession() ? " не является форматом листа: " : " is not a sheet size: ") + named;
}

// Why a title-block field does not take the value, in words; empty when it takes it. The
// document's properties and a sheet's fields are one title block: one check serves both.
std::string TitleFieldRefusal(const std::u16string& name, const std::u16string& value) {
    if (!IsTitleBlockFieldKey(name))
        return NotATitleField(name);
    if (name == u"Format" && !IsSheetSize(value))
        return NotASheetSize(value);
    return "";
}

// "documentProperty NAME VALUE": the person fills a property of the active document in the
// host's document properties (its title block: "Designation", "DrawingName", ...); the
// document keeps it as text and saves it.
HRESULT SetDocumentProperty(const std::vector<std::u16string>& args) {
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    if (args.size() != 2 || args[0].empty() || !document)
        return E_INVALIDARG;
    if (const std::string refusal = TitleFieldRefusal(args[0], args[1]); !refusal.empty())
        return Refuse(refusal);
    return document->setProperty(args[0].c_str(), TRMVariant(args[1].c_str()));
}

// "sheetFormat SIZE [FIELD VALUE]...": the person puts a sheet of that size (A0-A4) into the
// drawing, its title block filled with the fields given ("Designation", "DrawingName", ...).
HRESULT AddSheetFormat(const std::vector<std::u16string>& args) {
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    if (args.empty() || args.size() % 2 == 0 || !document)
        return E_INVALIDARG;
    if (!IsSheetSize(args[0]))
        return Refuse(NotASheetSize(args[0]));
    // Every field is checked before the sheet is put in: a mistyped one leaves the drawing as it was.
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"Format")
            return Refuse(Said(kFormatGivenFirst));
        if (const std::string refusal = TitleFieldRefusal(args[i], args[i + 1]); !refusal.empty())
            return Refuse(refusal);
    }
    TrmArray<ITmFormat*> formats;
    const INT number = gpTmFormatManager && SUCCEEDED(gpTmFormatManager->getAllFormats(formats, document, 0, TmFormatListOptions()))
                           ? formats.GetSize() + 1
                           : 1;
    TrmStringW name;
    name.Format(u"Sheet %d", number);
    ITmFormat* format = AddFormat(document, name, number, args[0].c_str(), TmGePoint3d());
    if (!format)
        return E_FAIL;
    for (std::size_t i = 1; i + 1 < args.size(); i += 2)
        format->setField(args[i].c_str(), args[i].c_str(), TRMVariant(args[i + 1].c_str()));
    return S_OK;
}

// "draftingMode MODE": the person picks the drafting standard in the host's drafting styles
// (0 the host's own, 1 a standard whose title block the plug-ins fill, so an export asks for
// the title fields first); the current style kind, name and scale stay.
HRESULT SetDraftingMode(const std::vector<std::u16string>& args) {
    if (args.size() != 1 || !gpTmStyleManager || (args[0] != u"0" && args[0] != u"1"))
        return E_INVALIDARG;
    TrmStringW name;
    gpTmStyleManager->getCurrentName(name);
    gpTmStyleManager->setCurrent(gpTmStyleManager->getCurrentKind(), name, gpTmStyleManager->getScale(true),
                                 args[0] == u"1" ? 1 : 0);
    return S_OK;
}

// "undo": the host's undo of the last command that may have changed the document; once, as
// the host keeps only that one.
HRESULT UndoLastCommand(const std::vector<std::u16string>& args) {
    if (!args.empty())
        return Refuse(RussianSession() ? "после undo ничего не указывается" : "undo takes nothing after its name");
    const HRESULT status = gpTmTransManager->undoCommand();
    if (status == S_FALSE)
        std::cout << (RussianSession() ? "отменять нечего\n" : "nothing to undo\n");
    TmFireCommand(u"undo", false);
    return SUCCEEDED(status) ? S_OK : status;
}

using CommandRun = HRESULT (*)(const std::vector<std::u16string>&);

// A command of the host itself: how help lists it and what runs it (none for those the
// platform registers as commands of its own, which run as registered commands do). A command
// that only shows what the document holds, and the undo itself, are no step of the host's undo.
struct HostCommand {
    std::string name;
    CommandHelp help;
    CommandRun run = nullptr;
    bool undoStep = true;
};

// What a command needs, in words. The analyses are named from the calculation catalogue only
// when they are said: reading it makes each calculator, which every command would pay for.
std::string Needs(const HostCommand& command) {
    return command.name == "analysis" ? command.help.needs + AnalysisNames() : command.help.needs;
}

std::vector<HostCommand> HostCommands() {
    return {
        {"insertPart",
         {"insertPart KEY [X,Y,Z [XAXIS YAXIS]]", "a part of the parts library placed in the document, its ports with it",
          "the key of a library element and, if wanted, its origin x,y,z, then, if wanted, its X and Y axes as x,y,z each"},
         InsertPart},
        {"drawingPicture",
         {"drawingPicture FILE [last] [sheet|plan|front|side|iso]",
          "what the document draws (or its last object) written as PNG, in a view",
          "the PNG file to write, then last for the last object only"},
         DrawingPicture, false},
        {"analysis",
         {"analysis NAME", "a gear calculation of the calculation catalogue run through its dialogs",
          "the name of a gear analysis: "}},
        {"editParameter",
         {"editParameter ID", "a platform parameter edited as its parameter list does", "the id of a platform parameter"},
         EditParameter},
        {"setParameter",
         {"setParameter ID VALUE",
          "a platform parameter typed in the platform's options; an id no plug-in reads is refused, and a value out "
          "of the parameter's kind or range, or one the plug-ins refuse, leaves the one held",
          "the id of a platform parameter and a value of its kind (a switch 0 or 1, a whole number, a colour word, "
          "a number or a text)"},
         SetParameter},
        {"grip",
         {"grip OBJECT INDEX DX,DY,DZ", "a grip of an object dragged (OBJECT: a number, last, last-N)",
          "an object, the index of its grip and the move dx,dy,dz"},
         DragGrip},
        {"move",
         {"move OBJECT DX,DY,DZ", "an object moved by the vector with the host's move command (OBJECT: a number, last, last-N)",
          "an object and the move dx,dy,dz"},
         MoveObject},
        {"copy",
         {"copy OBJECT DX,DY,DZ", "an object copied by the vector with the host's copy command (OBJECT: a number, last, last-N)",
          "an object and the copy's move dx,dy,dz"},
         CopyObject},
        {"property",
         {"property OBJECT NAME VALUE", "a property of an object set in the host's property list",
          "an object of the document (a number, last, last-N), a property name and its value"},
         SetObjectProperty},
        {"sheetFormat",
         {"sheetFormat SIZE [FIELD VALUE]...", "a sheet format (A0-A4) put into the drawing, its title block filled",
          "a sheet size A0-A4, then pairs of a title-block field and its text"},
         AddSheetFormat},
        {"erase",
         {"erase OBJECT", "an object erased with the host's erase command (OBJECT: a number, last, last-N)",
          "an object of the document (a number, last, last-N)"},
         EraseObject},
        {"documentProperty",
         {"documentProperty NAME VALUE", "a property of the document set in the host's document properties",
          "a property name (Designation, DrawingName, ...) and its text"},
         SetDocumentProperty},
        {"draftingMode",
         {"draftingMode 0|1", "the drafting standard chosen in the host's drafting styles",
          "1 for a standard whose title block the plug-ins fill (exports ask for the title fields), 0 for the host's own"},
         SetDraftingMode},
        {"objects",
         {"objects", "the objects of the document listed by number: what a command left in it", ""},
         ListObjects, false},
        {"undo",
         {"undo", "the host's undo: the document as it was before the last command that may have changed it", ""},
         UndoLastCommand, false},
        {"notification",
         {"notification TEXT", "the first line of the notification list that holds TEXT clicked",
          "a text of a line in the notification list"},
         ClickNotification},
        {"update", {"update", "the host's update command: the plug-ins' event sinks hear of it", ""}},
        {"edit",
         {"edit [object N|last|last-N]",
          "the host's edit command (the sinks hear of it); with an object, that object selected and edited",
          "nothing, or the word object and an object of the document (a number, last, last-N)"}},
        {"matchProperties", {"matchProperties", "the host's match-properties command: event sinks hear of it", ""}},
    };
}

// Arguments a host command refused without saying why: what it is given and what it needs.
std::string ArgumentsRefusal(const std::vector<HostCommand>& commands, const std::string& name) {
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&](const HostCommand& command) { return command.name == name; });
    if (found == commands.end() || found->help.needs.empty())
        return "";
    // What each command needs, for a Russian session.
    static const std::map<std::string, std::string> kRussianNeeds = {
        {"insertPart", "ключ элемента библиотеки и, если нужно, его начало x,y,z, затем, если нужно, его оси X и Y "
                       "(x,y,z каждая)"},
        {"drawingPicture", "файл PNG для записи, затем last только для последнего объекта"},
        {"analysis", "название расчёта зубчатой передачи: "},
        {"editParameter", "номер параметра платформы"},
        {"setParameter", "номер параметра платформы и значение его вида (переключатель 0 или 1, целое число, код "
                         "цвета, число или текст)"},
        {"grip", "объект, номер его ручки и сдвиг dx,dy,dz"},
        {"move", "объект и сдвиг dx,dy,dz"},
        {"copy", "объект и сдвиг копии dx,dy,dz"},
        {"property", "объект документа (номер, last, last-N), имя свойства и его значение"},
        {"sheetFormat", "формат листа A0-A4, затем пары из поля основной надписи и его текста"},
        {"erase", "объект документа (номер, last, last-N)"},
        {"documentProperty", "имя свойства (Designation, DrawingName, ...) и его текст"},
        {"draftingMode", "1 для стандарта, основную надпись которого заполняют модули (экспорт спрашивает её поля), "
                         "0 для собственного стандарта хоста"},
        {"notification", "текст строки в списке уведомлений"},
        {"edit", "ничего либо слово object и объект документа (номер, last, last-N)"},
    };
    if (RussianSession()) {
        const auto russian = kRussianNeeds.find(name);
        return "её аргументы не те, что она принимает (" + found->help.form + "): " + name + " нужно: " +
               (russian == kRussianNeeds.end() ? found->help.needs
                                               // The names are read now: the table is made once, in any language.
                                               : name == "analysis" ? russian->second + AnalysisNames() : russian->second);
    }
    return "its arguments are not what it takes (" + found->help.form + "): " + name + " needs " + Needs(*found);
}

}  // namespace

// What each host command does, for a Russian session's help.
const std::map<std::string, std::string>& RussianCommandTexts() {
    static const std::map<std::string, std::string> texts = {
        {"insertPart", "деталь библиотеки деталей, помещённая в документ вместе со своими портами"},
        {"drawingPicture", "то, что рисует документ (или его последний объект), записанное в PNG в заданном виде"},
        {"analysis", "расчёт зубчатой передачи из каталога расчётов, проведённый через его диалоги"},
        {"editParameter", "параметр платформы, изменённый так, как его меняет список параметров"},
        {"setParameter", "параметр платформы, набранный в настройках платформы; номер, который не читает ни один "
                         "модуль, отклоняется, а значение не того вида или вне диапазона, или отклонённое модулями, "
                         "оставляет прежнее"},
        {"grip", "ручка объекта, сдвинутая мышью (OBJECT: номер, last, last-N)"},
        {"move", "объект, перенесённый на вектор командой переноса хоста (OBJECT: номер, last, last-N)"},
        {"copy", "объект, скопированный на вектор командой копирования хоста (OBJECT: номер, last, last-N)"},
        {"property", "свойство объекта, заданное в списке свойств хоста"},
        {"sheetFormat", "формат листа (A0-A4), помещённый в чертёж, с заполненной основной надписью"},
        {"erase", "объект, удалённый командой удаления хоста (OBJECT: номер, last, last-N)"},
        {"documentProperty", "свойство документа, заданное в свойствах документа хоста"},
        {"draftingMode", "стандарт оформления, выбранный в стилях оформления хоста"},
        {"objects", "объекты документа по номерам: то, что в нём оставила команда"},
        {"undo", "отмена хоста: документ таким, каким он был до последней команды, которая могла его изменить"},
        {"notification", "щелчок по первой строке списка уведомлений, содержащей TEXT"},
        {"update", "команда обновления хоста: о ней узнают обработчики событий модулей"},
        {"edit", "команда редактирования хоста (о ней узнают обработчики); с объектом — этот объект выбран и "
                 "редактируется"},
        {"matchProperties", "команда копирования свойств хоста: о ней узнают обработчики событий"},
    };
    return texts;
}

std::vector<std::pair<std::string, CommandHelp>> PlatformSession::Commands() const {
    std::vector<std::pair<std::string, CommandHelp>> list;
    const bool russian = RussianSession();
    for (HostCommand& command : HostCommands()) {
        command.help.needs = Needs(command);
        if (const auto text = RussianCommandTexts().find(command.name); russian && text != RussianCommandTexts().end())
            command.help.text = text->second;
        list.push_back({std::move(command.name), std::move(command.help)});
    }
    for (const RegisteredCommand& command : RegisteredCommands()) {
        const std::string name = ToUtf8(command.name);
        const std::string module = ToUtf8(command.module);
        const std::string text = russian ? "зарегистрирована модулем" + (module.empty() ? "" : " " + module)
                                         : "registered by " + (module.empty() ? "a plug-in" : module);
        list.push_back({name, {name, text, "", OnlyHostOf(name)}});
    }
    return list;
}

// The host's own commands and those registered now; the analyses are not read for it.
// A command of the other host kind is run to be refused in words, not taken for a mistyping.
bool PlatformSession::Runs(const std::u16string& name) const {
    const std::string wanted = ToUtf8(name);
    if (!HostKindRefusal(wanted).empty())
        return true;
    const std::vector<HostCommand> own = HostCommands();
    const std::vector<RegisteredCommand> registered = RegisteredCommands();
    return std::any_of(own.begin(), own.end(), [&](const HostCommand& command) { return command.name == wanted; }) ||
           std::any_of(registered.begin(), registered.end(),
                       [&](const RegisteredCommand& command) { return command.name == name; });
}

std::string PlatformSession::RefusedBeforePlay(const std::u16string& name) const {
    return HostKindRefusal(ToUtf8(name));
}

PlatformSession::~PlatformSession() {
    if (m_document)
        m_document->Release();
}

void PlatformSession::Attach(Host& host) {
    host.AddDispatcher(*this);
    host.SetDocumentSession(*this);
}

// Each command that may change the document is the step the host's undo takes back.
std::optional<HRESULT> PlatformSession::Run(const std::u16string& name, const std::vector<std::u16string>& args) {
    const std::string wanted = ToUtf8(name);
    gRefusal.clear();
    ForgetShownMessage();
    if (NeedsDocument(wanted, args) && !gpTmDocManager->getActiveDocument())
        return Refuse(Said(kNeedsDocument));
    const std::vector<HostCommand> commands = HostCommands();
    const auto own = std::find_if(commands.begin(), commands.end(),
                                  [&](const HostCommand& command) { return command.run && command.name == wanted; });
    if (own != commands.end() && !own->undoStep && wanted == "undo" && m_watching) {
        const INT undone = gpTmTransManager->canUndo() ? gpTmTransManager->commandsBegun() : 0;
        const HRESULT status = own->run(args);
        JudgeUndo(gpTmDocManager->getActiveDocument(), undone);
        return status;
    }
    if (own != commands.end() && !own->undoStep)
        return own->run(args);
    if (const std::string refused = PluginCommandRefusal(wanted, args); !refused.empty())
        return Refuse(refused);
    // An object kept unread is no more edited than erased: said as such, not as one that is not.
    int number = 0;
    // Nor is one the document does not have said to be given wrong arguments.
    if (wanted == "edit" && args.size() == 2 && args[0] == u"object" && ParseObjectNumber(ToUtf8(args[1]), number)) {
        if (const std::string kept = KeptUnreadRefusal(number, kEdit.english, kEdit.russian); !kept.empty())
            return Refuse(kept);
        if (!EntityNamed(args[1]))
            return Refuse(NoObjectRefusal(args[1], kEdit));
    }
    ITmDocument* document = gpTmDocManager->getActiveDocument();
    KeepBytesBeforeCommand(document);
    gpTmTransManager->beginCommand();
    trmDatabaseCommandBegins();
    const std::optional<HRESULT> status = own != commands.end() ? own->run(args) : RunRegisteredCommand(name, args);
    gpTmTransManager->endCommand();
    if (status && *status == E_INVALIDARG && gRefusal.empty())
        gRefusal = ArgumentsRefusal(commands, wanted);
    // A plug-in command that refused in a box fails its line quoting the box's words.
    if (status && *status == E_ACCESSDENIED && gRefusal.empty())
        gRefusal = ToUtf8(LastShownMessage());
    // A command that changed nothing, as one whose dialog was cancelled or whose question was
    // answered No (whatever status it ends with), is no step of the undo: the person's undo
    // reaches the command before it. (One that failed after changes is rolled back by the host.)
    if (document && document == gpTmDocManager->getActiveDocument() && gpTmTransManager->commandChangedNothing())
        gpTmTransManager->discardCommand();
    return status;
}

std::string PlatformSession::Refusal() const {
    return gRefusal;
}

// Only the last command can be undone, and the one before it becomes the last again when the
// last is discarded: the bytes of those two are kept.
void PlatformSession::KeepBytesBeforeCommand(ITmDocument* document) {
    if (!m_watching || !document)
        return;
    const INT next = gpTmTransManager->commandsBegun() + 1;
    m_bytesBefore.erase(m_bytesBefore.begin(), m_bytesBefore.lower_bound(next - 1));
    if (std::optional<std::string> bytes = trm::DocumentBytes(*document))
        m_bytesBefore[next] = std::move(*bytes);
    else
        m_bytesBefore.erase(next);
}

void PlatformSession::JudgeUndo(ITmDocument* document, INT undone) {
    const auto before = m_bytesBefore.find(undone);
    if (!document || undone == 0 || before == m_bytesBefore.end())
        return;
    m_undoBroken = trm::UndoBreak(*document, before->second);
}

namespace {

constexpr HostText kBrokenAtOpen{"the document %1 breaks, as it was opened, what its objects must be: %2; this is said "
                                 "once, and only what a command breaks anew fails it",
                                 "документ %1 при открытии нарушает то, каким должны быть его объекты: %2; это "
                                 "сообщается один раз, и команду проваливает только новое нарушение"};

}  // namespace

void PlatformSession::WatchInvariants() {
    if (!m_document)
        return;
    m_watching = true;
    m_broken = trm::CheckDocumentInvariants(*m_document);
    m_openedBroken = m_broken;
    m_brokenAtOpen.clear();
    for (const TmBrokenInvariant& broken : m_broken)
        m_brokenAtOpen.push_back(Said(kBrokenAtOpen, {ToPosixPath(m_path), broken.Text()}));
}

std::vector<std::string> PlatformSession::NewBreaks() {
    if (!m_watching || !m_document)
        return {};
    std::vector<TmBrokenInvariant> now = trm::CheckDocumentInvariants(*m_document);
    std::vector<std::string> fresh;
    const auto among = [](const std::vector<TmBrokenInvariant>& list, const TmBrokenInvariant& broken) {
        return std::any_of(list.begin(), list.end(), [&](const TmBrokenInvariant& was) { return was.SameAs(broken); });
    };
    for (const TmBrokenInvariant& broken : now) {
        if (!among(m_broken, broken) && !among(m_openedBroken, broken))
            fresh.push_back(broken.Text());
    }
    if (m_undoBroken)
        fresh.push_back(m_undoBroken->Text());
    m_undoBroken.reset();
    m_broken = std::move(now);
    return fresh;
}

namespace {

bool RussianSession() {
    return PRIMARYLANGID(UiLanguage()) == LANG_RUSSIAN;
}

std::string FolderOf(const std::string& posixPath) {
    const std::string folder = std::filesystem::path(posixPath).parent_path().string();
    return folder.empty() ? "." : folder;
}

constexpr HostText kCannotOpen{"cannot open the document %1: %2", "не удалось открыть документ %1: %2"};
constexpr HostText kIsAFolder{"it is a folder, not a document", "это папка, а не документ"};
constexpr HostText kIsAPipe{"it is a pipe or a device, not a document", "это канал или устройство, а не документ"};
constexpr HostText kMayNotRead{"this session may not read its file", "этому сеансу нельзя читать его файл"};
constexpr HostText kLinksInALoop{"its symbolic links lead round in a loop", "его символические ссылки ведут по кругу"};

// Why the file of --doc cannot be opened or made, as a whole message; empty when it can be.
// A folder, a pipe or a device is no document (a pipe would be waited on for ever), and a new
// document needs a folder it can be saved in, told now rather than once the work is done.
std::string DocumentPathRefusal(const std::filesystem::path& file, const std::string& path) {
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(file, ignored);
    if (std::filesystem::is_directory(status))
        return Said(kCannotOpen, {path, Said(kIsAFolder)});
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return Said(kCannotOpen, {path, Said(kIsAPipe)});
    // A file this session may not read would be told as one that is not there.
    if (std::filesystem::exists(status) && access(file.c_str(), R_OK) != 0)
        return Said(kCannotOpen, {path, Said(kMayNotRead)});
    if (std::filesystem::exists(status))
        return "";
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(FollowLinks(file.string()), ignored)))
        return Said(kCannotOpen, {path, Said(kLinksInALoop)});
    // A link that leads nowhere makes the file it names, in that file's folder.
    const std::filesystem::path folder = std::filesystem::path(FollowLinks(file.string())).parent_path();
    const bool russian = RussianSession();
    const std::string cannotMake =
        (russian ? "не удалось создать новый документ " : "cannot make the new document ") + path + ": ";
    if (std::filesystem::exists(folder, ignored) && !std::filesystem::is_directory(folder, ignored))
        return cannotMake + (russian ? folder.string() + " — файл, а не папка" : folder.string() + " is a file, not a folder");
    if (!std::filesystem::is_directory(folder, ignored))
        return cannotMake + (russian ? "его папки " + folder.string() + " нет" : "its folder " + folder.string() + " does not exist");
    // The same check the save makes: a folder whose mode lets no one write is not written, even
    // by a user the system would let.
    if (IsReadOnlyPath(folder.string()))
        return cannotMake + (russian ? "в его папку " + folder.string() + " нельзя записывать"
                                     : "its folder " + folder.string() + " cannot be written");
    // The save writes beside it first under a name no longer than the folder takes.
    const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t name = file.filename().string().size();
    if (longest > 0 && name > static_cast<std::size_t>(longest)) {
        const std::string most = std::to_string(longest);
        return cannotMake + (russian ? "имя файла слишком длинное (" + std::to_string(name) +
                                           " байт; в этой папке не больше " + most + ")"
                                     : "its file name is too long (" + std::to_string(name) +
                                           " bytes; this folder takes at most " + most + ")");
    }
    return "";
}

}  // namespace

bool PlatformSession::Open(const std::string& path, std::string& error) {
    m_new = false;
    std::error_code ignored;
    const std::filesystem::path file = std::filesystem::absolute(path, ignored);
    m_path = ToWindowsPath(file.string());
    error = DocumentPathRefusal(file, path);
    if (!error.empty())
        return false;
    if (!std::filesystem::exists(file, ignored)) {
        m_document = gpTmDocManager->newDocument();
        if (!m_document) {
            error = (RussianSession() ? "не удалось создать новый документ для " : "no new document could be made for ") + path;
            return false;
        }
        m_document->AddRef();
        MarkModelDocument(m_document);
        m_new = true;
        // Held from now on: a second session starting on the same new file is told at its start.
        gpTmDocManager->claimFile(m_document, m_path.c_str());
        return true;
    }
    const HRESULT status = gpTmDocManager->openDocument(&m_document, m_path.c_str(), 0, 1);
    if (SUCCEEDED(status) && m_document) {
        MarkModelDocument(m_document);
        return true;
    }
    const bool russian = RussianSession();
    if (status == kTmNotADocument)
        error = path + (russian ? " не является документом этой программы" : " is not a document of this program");
    else if (status == STG_E_INVALIDHEADER)
        error = russian ? "не удалось открыть документ " + path +
                              ": он обрезан или повреждён, или это вовсе не документ этой программы (например, текст)"
                        : "cannot open the document " + path +
                              ": it is cut short or damaged, or no document of this program at all (a text, say)";
    else if (status == E_ACCESSDENIED)
        error = Said(kCannotOpen, {path, Said(kMayNotRead)});
    else if (status == kTmNewerVersion)
        error = russian ? "не удалось открыть документ " + path + ": он записан более новой версией этой программы"
                        : "cannot open the document " + path + ": it was written by a newer version of this program";
    else if (russian)
        error = "не удалось открыть документ " + path + ": эта платформа не может прочитать его как документ (" +
                StatusName(status) + ")";
    else
        error = "cannot open the document " + path + ": it is not a document this platform can read (" +
                StatusName(status) + ")";
    return false;
}

std::vector<std::string> PlatformSession::Notices() const {
    std::vector<std::string> notices;
    if (!m_document)
        return notices;
    const bool russian = RussianSession();
    const std::string file = ToPosixPath(m_path);
    // Through a link, the folder that matters is the one of the file it leads to.
    const std::string folder = FolderOf(FollowLinks(file));
    const std::string named = (russian ? "документ " : "the document ") + file;
    switch (m_document->access()) {
    case TmDocumentAccess::ReadOnlyFile:
        notices.push_back(russian ? named + " только для чтения (его файл защищён от записи): изменения этого сеанса в нём "
                                            "не могут быть сохранены"
                                  : named + " is read-only (its file cannot be written): this session's changes to it cannot "
                                            "be saved");
        break;
    case TmDocumentAccess::ReadOnlyFolder:
        notices.push_back(russian ? named + " только для чтения (в его папку " + folder +
                                        " нельзя записывать): изменения этого сеанса в нём не могут быть сохранены"
                                  : named + " is read-only (its folder " + folder +
                                        " cannot be written): this session's changes to it cannot be saved");
        break;
    case TmDocumentAccess::HeldElsewhere:
        if (m_new)
            notices.push_back(russian ? "другой сеанс тоже создаёт новый документ " + file +
                                            ": этот сеанс не может его сохранить"
                                      : "another session is making the new document " + file +
                                            " too: this session cannot save it");
        else
            notices.push_back(russian ? named + " открыт в другом сеансе: этот сеанс читает его и не может его сохранить"
                                      : named + " is open in another session: this session reads it and cannot save it");
        break;
    case TmDocumentAccess::Writable:
        break;
    }
    for (const trmWorkID& id : m_document->unreadObjects()) {
        ITmObject* object = m_document->findObject(id);
        if (!object)
            continue;
        const std::string number = std::to_string(object->platformPart()->number());
        notices.push_back(russian ? "объект " + number + " документа " + file + " (" + ObjectName(object) +
                                        ") не читается как объект своего класса: он оставлен таким, каким был записан, и "
                                        "сохраняется без изменений"
                                  : "object " + number + " of " + named + " (" + ObjectName(object) +
                                        ") does not read as its class: it is kept as it was stored and saved back unchanged");
    }
    notices.insert(notices.end(), m_brokenAtOpen.begin(), m_brokenAtOpen.end());
    return notices;
}

namespace {

// The note of a session that changed nothing in a document whose reader repaired what it read:
// the repair stays unsaved (the file keeps its bytes), and that is no failure.
std::string RepairNotSaved(TmDocumentAccess access, const std::string& file, bool russian) {
    std::string why;
    if (access == TmDocumentAccess::Writable)
        return russian ? "документ " + file + " исправлен при чтении, но исправление не сохранено: этот сеанс ничего в нём не изменял"
                       : "the document " + file + " was repaired as it was read, and the repair is not saved: this session "
                         "changed nothing in it";
    if (access == TmDocumentAccess::HeldElsewhere)
        why = russian ? "он открыт в другом сеансе" : "another session has it open";
    else if (access == TmDocumentAccess::ReadOnlyFolder)
        why = russian ? "в его папку " + FolderOf(file) + " нельзя записывать" : "its folder " + FolderOf(file) + " cannot be written";
    else
        why = russian ? "он только для чтения (его файл защищён от записи)" : "it is read-only (its file cannot be written)";
    return russian ? "документ " + file + " исправлен при чтении, но исправление не сохранено: " + why +
                         "; этот сеанс ничего в нём не изменял"
                   : "the document " + file + " was repaired as it was read, and the repair is not saved: " + why +
                         "; this session changed nothing in it";
}

constexpr HostText kChangedKeptAside{
    "the document %1 is saved; another program changed its file while this session had it open: what the file held "
    "then is kept as %2",
    "документ %1 сохранён; другая программа изменила его файл, пока он был открыт в этом сеансе: то, что файл тогда "
    "содержал, сохранено как %2"};

// The note of a save that found a file it did not write where it writes first (another
// program's, or what a save cut short left): that file is kept, under a name of its own.
// The kept file's name is the partial file's with ".kept" and a number after it.
std::string KeptAside(const std::string& file, const std::string& kept, bool russian) {
    const std::string partial = kept.substr(0, kept.rfind(".kept"));
    return russian ? "документ " + file + " сохранён; файл " + partial + ", в который сохранение пишет сначала, "
                         "уже был и записан не этим сеансом: он сохранён как " + kept
                   : "the document " + file + " is saved; the file " + partial + ", where the save first writes, "
                         "was there already and not written by this session: it is kept as " + kept;
}

}  // namespace

// The objects the reader repaired go into the file with the person's changes: they are named
// first, so that nothing is written that the person was not told of.
std::vector<std::string> PlatformSession::RepairsSaved() const {
    if (!m_document || m_new || m_document->access() != TmDocumentAccess::Writable ||
        m_document->repairedObjects().empty() || !gpTmDocManager->changedSinceOpen(m_document))
        return {};
    const bool russian = RussianSession();
    std::string objects;
    for (const trmWorkID& id : m_document->repairedObjects()) {
        if (ITmObject* object = m_document->findObject(id))
            objects += (objects.empty() ? "" : ", ") + std::to_string(object->platformPart()->number()) + " (" +
                       ObjectName(object) + ")";
    }
    if (objects.empty())
        return {};
    const std::string file = ToPosixPath(m_path);
    return {russian ? "при чтении документа " + file + " исправлено то, что в нём было повреждено: объекты " + objects +
                          "; сохранение записывает их такими, какими они прочитаны"
                    : "the reader repaired what was damaged in the document " + file + ": objects " + objects +
                          "; the save writes them as they were read"};
}

// A refusal that leaves nothing lost (the file holds the document as it is, or differs from it
// only by what the reader repaired) is no failure: true, the note in `error`.
bool PlatformSession::Save(std::string& error) {
    const bool russian = RussianSession();
    if (!m_document) {
        error = russian ? "документ не открыт" : "no document is open";
        return false;
    }
    const std::string file = FollowLinks(ToPosixPath(m_path));
    // Another session may have made the file since this one found none: its document is not
    // saved over.
    std::error_code ignored;
    if (m_new && std::filesystem::exists(file, ignored)) {
        error = russian ? "другой сеанс создал файл " + file + ", пока этот сеанс работал; новый документ этого сеанса не "
                          "записан поверх него"
                        : "another session made the file " + file + " meanwhile; this session's new document is not "
                          "saved over it";
        return false;
    }
    const HRESULT status = gpTmDocManager->saveDocument(m_document, m_path.c_str());
    if (status == kTmRepairNotSaved) {
        error = m_new ? (russian ? "новый документ " + file + " не сохранён: его создаёт другой сеанс; этот сеанс ничего в нём "
                                   "не изменял"
                                 : "the new document " + file + " is not saved: another session is making it; this session "
                                   "changed nothing in it")
                      : RepairNotSaved(m_document->access(), file, russian);
        return true;
    }
    if (SUCCEEDED(status)) {
        m_new = false;
        if (status == kTmPartialKeptAside)
            error = KeptAside(file, gpTmDocManager->keptAside(m_document), russian);
        if (status == kTmChangedKeptAside)
            error = Said(kChangedKeptAside, {file, gpTmDocManager->keptAside(m_document)});
        return true;
    }
    const std::string notSaved =
        russian ? "; изменения этого сеанса в нём не сохранены" : "; this session's changes to it are not saved";
    const std::string folder = FolderOf(file);
    if (status == STG_E_ACCESSDENIED && (m_document->access() == TmDocumentAccess::ReadOnlyFolder ||
                                         (m_document->access() == TmDocumentAccess::Writable && IsReadOnlyPath(folder))))
        error = (russian ? "в его папку " + folder + " нельзя записывать" : "its folder " + folder + " cannot be written") +
                notSaved;
    else if (status == STG_E_ACCESSDENIED)
        error = (russian ? "он только для чтения (его файл защищён от записи)"
                         : "it is read-only (its file cannot be written)") +
                notSaved;
    else if (status == STG_E_LOCKVIOLATION)
        error = (russian ? "он открыт в другом сеансе" : "another session has it open") + notSaved;
    else if (status == HRESULT_FROM_WIN32(ERROR_DISK_FULL))
        error = (russian ? "запись не удалась: на устройстве нет места" : "writing failed: no space left on the device") +
                notSaved;
    else if (status == HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE))
        error = (russian ? "запись не удалась: имя файла слишком длинное" : "writing failed: the file name is too long") +
                notSaved;
    else if (status == kTmPartialNotOurs)
        error = (russian ? "на месте файла " + file + ".partial, в который сохранение пишет сначала, стоит файл, "
                           "записанный не этим сеансом, и его не удалось отложить под другим именем; он оставлен как есть"
                         : "a file this session did not write stands where the save first writes the file " + file +
                           ".partial, and it could not be kept aside under another name; it is left as it is") +
                notSaved;
    else if (status == HRESULT_FROM_WIN32(ERROR_DIRECTORY))
        error = (russian ? "запись не удалась: на месте файла " + file + ".partial, в который сохранение пишет сначала, "
                           "стоит папка"
                         : "writing failed: a folder stands where the save first writes the file " + file + ".partial") +
                notSaved;
    else
        error = (russian ? "запись не удалась (" : "writing failed (") + StatusName(status) + ")" + notSaved;
    return false;
}

// The objects of plug-ins go with the document before their code is unloaded.
void PlatformSession::Close() {
    if (!m_document)
        return;
    gpTmDocManager->closeDocument(m_document);
    m_document->Release();
    m_document = nullptr;
}

}  // namespace trm::host
