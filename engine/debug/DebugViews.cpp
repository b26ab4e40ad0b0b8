// The list of script-built views, their sections, where a new control goes,
// the drawing of views and sections with the sections' Copy and Paste, and
// the overlay side of the debug-view built-ins' hook table.
// Invariants: views and sections are doubly linked in creation order and
// owned by their list (a view owns its sections, a section its controls);
// a pointer handed in from a script is looked up among the listed elements
// before anything is done with it; every element made shows the overlay
// and its DebugView window.
#include <imgui.h>
#include <json-c/json.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/Json.h"
#include "engine/debug/DebugOverlay.h"
#include "engine/debug/DebugOverlayGui.h"
#include "engine/debug/DebugViews.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/script/builtins/MiscBuiltins.h"

namespace {

// Both ends are null when there are no views. The links are typed as the base element, hence the
// casts back to DBGView wherever the list is walked.
DBGView* g_firstView = nullptr;
DBGView* g_lastView = nullptr;
// One counter serves views, sections and controls. Ids are not handed out again after a delete, so
// they can serve as GUI ids that tell elements with equal names apart.
int32_t g_elementIds = 0;
// While the views draw, a getter, setter or pasted value may run a script
// that deletes a view or section: it is unlinked at once (the drawing loop
// then stops at it) and freed after the drawing.
bool g_viewsDrawing = false;
// Elements already out of their list, waiting for the end of DebugViews_Draw.
std::vector<DBGControl*> g_deleteAfterDraw;

// The caller unlinks the element first; this only decides when it is freed.
void DbgViewDispose(DBGControl* element) {
  if (g_viewsDrawing) {
    g_deleteAfterDraw.push_back(element);
  } else {
    delete element;
  }
}

// The element must be in the list whose ends are passed. One without a predecessor is taken for
// the head and one without a successor for the tail, so unlinking an element a second time would
// empty the whole list.
template <typename Element, typename Owner>
void DbgViewUnlink(Element* element, Owner** first, Owner** last) {
  if (element->prev != nullptr) {
    element->prev->next = element->next;
  } else {
    *first = static_cast<Owner*>(element->next);
  }
  if (element->next != nullptr) {
    element->next->prev = element->prev;
  } else {
    *last = static_cast<Owner*>(element->prev);
  }
  // A drawing loop standing on this element now reads a null next, so the elements after it are
  // left out for the rest of that pass and return with the next frame.
  element->next = element->prev = nullptr;
}

template <typename Element, typename Owner>
void DbgViewAppend(Element* element, Owner** first, Owner** last) {
  element->prev = *last;
  element->next = nullptr;
  if (*last != nullptr) {
    (*last)->next = element;
  } else {
    *first = element;
  }
  *last = element;
}

// Only addresses are compared and the pointer is never read through, so a pointer to a view
// already freed can be asked about.
DBGView* DbgViewListed(const void* pointer) {
  for (DBGView* v = g_firstView; v != nullptr; v = static_cast<DBGView*>(v->next))
    if (v == pointer) return v;
  return nullptr;
}

// Reports the owning view as well, because unlinking needs that view's list ends. On a miss the
// out value is left as it was.
DBGSection* DbgSectionListed(const void* pointer, DBGView** in) {
  for (DBGView* v = g_firstView; v != nullptr; v = static_cast<DBGView*>(v->next)) {
    for (DBGSection* s = v->first; s != nullptr; s = static_cast<DBGSection*>(s->next)) {
      if (s != pointer) continue;
      if (in != nullptr) *in = v;
      return s;
    }
  }
  return nullptr;
}

// The target is the newest view still listed: once that one is deleted, new sections go to the
// view made before it. The position -1, -1 leaves the placing to the GUI.
DBGView* DbgViewLastOrDefault() {
  if (g_lastView == nullptr) DbgView_Create("Default", true, -1, -1, 500, 400);
  return g_lastView;
}

// ---- the hook table's entries ----

int32_t DbgHookCreate(const char* name, ZqrObjectBase* owner, int32_t id, int32_t index) {
  return DbgRef_Create(name, owner, id, index);
}

void* DbgHookViewCreate(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height) {
  return DbgView_Create(name, visible, x, y, width, height);
}

void* DbgHookSectionCreate(const char* name, bool open) { return DbgView_AddSection(name, open); }

// The control is made before a place is sought for it, so a description that gives no control does
// not create a default view or section either.
void DbgHookAddControl(const DbgControlDesc* desc) {
  if (desc == nullptr) return;
  DBGControl* control = DbgView_ControlFromDesc(*desc);
  if (control != nullptr) DbgView_AddControl(control);
}

}  // namespace

// The copy belongs to the caller and is released with free, not delete. Null becomes an empty
// text, which the GUI can take as a label.
char* DbgView_CopyText(const char* text) {
  const char* from = text != nullptr ? text : "";
  const size_t length = std::strlen(from);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  std::memcpy(copy, from, length + 1);
  return copy;
}

// ---- elements ------------------------------------------------------------------------------------

int32_t DBGControl_NextId() { return g_elementIds++; }

DBGControl::DBGControl(bool single) : singleColumn(single), id(DBGControl_NextId()) {
  Debug_Overlay.flags |= DEBUG_OVERLAY_SHOWN | DEBUG_WINDOW_DEBUGVIEW;
}

DBGControl::~DBGControl() = default;

DBGSection::DBGSection(const char* nameText, bool openAtStart)
    : DBGControl(true), name(DbgView_CopyText(nameText)), open(openAtStart) {}

// Each control is unlinked before its delete, since unlinking reads the control's links and moves
// first on to the next one.
DBGSection::~DBGSection() {
  while (first != nullptr) {
    DBGControl* control = first;
    DbgViewUnlink(control, &first, &last);
    delete control;
  }
  std::free(name);
}

// From here on the section owns the control and deletes it in its destructor.
void DBGSection::Append(DBGControl* control) { DbgViewAppend(control, &first, &last); }

// All the controls write into one object, which is released only after its text has gone to the
// clipboard. A section without controls copies an empty object.
void DBGSection::CopyToClipboard() {
  json_object* object = json_object_new_object();
  for (DBGControl* c = first; c != nullptr; c = c->next) c->SaveValue(object);
  PlatformWindow_Get().SetClipboardText(Json_Write(object, true));
  json_object_put(object);
}

void DBGSection::PasteFromClipboard() {
  CPlatformWindow& window = PlatformWindow_Get();
  if (!window.ClipboardHasText()) return;
  const std::string text = window.ClipboardText();
  json_object* parsed = nullptr;
  std::string error;
  // The clipboard is outside data: the parser's depth limit holds, and
  // anything but an object is left alone.
  if (!Json_ParseText(text.c_str(), false, &parsed, &error)) return;
  // json-c represents a JSON null as a null pointer, so a parse that succeeded can still leave
  // nothing to look at.
  if (parsed != nullptr && json_object_get_type(parsed) == json_type_object) {
    json_object_object_foreach(parsed, key, value) {
      // Each key is offered to every control, and LoadValue settles whether it applies. A script
      // run from here may delete this very section; the deferred free keeps it and its controls in
      // memory until the drawing is over.
      for (DBGControl* c = first; c != nullptr; c = c->next) c->LoadValue(key, value);
    }
  }
  if (parsed != nullptr) json_object_put(parsed);
}

void DBGSection::Draw() {
  // The overlap flag lets the two buttons laid over the header take their own clicks. The
  // default-open flag only sets the starting state; after that the GUI remembers what the user
  // chose.
  const ImGuiTreeNodeFlags flags =
      ImGuiTreeNodeFlags_AllowItemOverlap | (open ? ImGuiTreeNodeFlags_DefaultOpen : ImGuiTreeNodeFlags_None);
  const bool expanded = ImGui::CollapsingHeader(name, flags);
  const float right = ImGui::GetWindowContentRegionMax().x;
  // Two buttons 60 wide with a gap of 2: with the right edge at 400, Copy covers 278 to 338 and
  // Paste 340 to 400.
  ImGui::SameLine(right - 122.0f);
  if (ImGui::Button("Copy##foo", ImVec2(60, 20))) CopyToClipboard();
  ImGui::SameLine(right - 60.0f);
  if (ImGui::Button("Paste##foo", ImVec2(60, 20))) PasteFromClipboard();
  // The buttons come before this return, so a collapsed section can still be copied and pasted.
  if (!expanded) return;
  bool single = true;  // the section itself
  for (DBGControl* c = first; c != nullptr; c = c->next) {
    // The layout changes only where the kind of control changes, so neighbouring two-column
    // controls share one column set. The order single, double, double, single makes two Columns
    // calls, not four.
    if (c->singleColumn != single) {
      single = c->singleColumn;
      ImGui::Columns(single ? 1 : 2, nullptr, !single);
    }
    ImGui::PushID(c->id);
    c->Draw();
    ImGui::PopID();
  }
  // Back to one column, or the next section's header would be laid out inside this one's columns.
  if (!single) ImGui::Columns(1);
}

DBGView::DBGView(const char* nameText, bool isVisible, int32_t left, int32_t top, int32_t w, int32_t h)
    : DBGControl(true), name(DbgView_CopyText(nameText)), visible(isVisible), x(left), y(top), width(w), height(h) {}

// Deleting a section deletes its controls in turn, so this frees everything below the view.
DBGView::~DBGView() {
  while (first != nullptr) {
    DBGSection* section = first;
    DbgViewUnlink(section, &first, &last);
    delete section;
  }
  std::free(name);
}

void DBGView::Draw() {
  // Placement and collapse go to the view's own window only: a hidden view
  // begins none, so it sets nothing that another window would pick up.
  if (!visible) return;
  // Only -1 in both coordinates means no position; -1, 10 is still applied. Position and size are
  // first-use values, so the user's later moves and resizes stand.
  if (x != -1 || y != -1) ImGui::SetNextWindowPos(ImVec2(float(x), float(y)), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(float(width), float(height)), ImGuiCond_FirstUseEver);
  // Applied on every frame, so the field decides the state. It is read back below, without which a
  // user's click on the collapse arrow would be undone on the next frame.
  ImGui::SetNextWindowCollapsed(collapsed, ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(Debug_Overlay.alpha);
  char title[256];
  // The address after ## is not displayed but keeps the windows of equally named views apart.
  // Cutting the name to 200 bytes leaves room for it in the 256.
  std::snprintf(title, sizeof title, "%.200s##%p", name, static_cast<void*>(this));
  // The window's close button clears visible: the view is hidden, not deleted, and its menu item
  // can show it again.
  if (ImGui::Begin(title, &visible)) {
    ImGui::BeginChild("##Sections");
    for (DBGSection* s = first; s != nullptr; s = static_cast<DBGSection*>(s->next)) {
      ImGui::PushID(s->id);
      s->Draw();
      ImGui::PopID();
    }
    ImGui::EndChild();
  }
  // Read before End, while this window is still the current one, and outside the block above
  // because Begin returns false for a collapsed window.
  collapsed = ImGui::IsWindowCollapsed();
  ImGui::End();
}

// ---- the list ------------------------------------------------------------------------------------

DBGView* DbgView_Create(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height) {
  auto* view = new DBGView(name, visible, x, y, width, height);
  DbgViewAppend(view, &g_firstView, &g_lastView);
  return view;
}

DBGSection* DbgView_AddSection(const char* name, bool open) {
  DBGView* view = DbgViewLastOrDefault();
  auto* section = new DBGSection(name, open);
  DbgViewAppend(section, &view->first, &view->last);
  return section;
}

void DbgView_AddControl(DBGControl* control) {
  DBGView* view = DbgViewLastOrDefault();
  // AddSection picks the same last view again, so view->last is set once it returns.
  if (view->last == nullptr) DbgView_AddSection("Default", true);
  view->last->Append(control);
}

// Unlinked first, so that ViewExists answers false at once even when the memory is kept until the
// drawing ends.
void DbgView_Delete(const void* pointer) {
  DBGView* view = DbgViewListed(pointer);
  if (view == nullptr) return;
  DbgViewUnlink(view, &g_firstView, &g_lastView);
  DbgViewDispose(view);
}

bool DbgView_ViewExists(const void* pointer) { return DbgViewListed(pointer) != nullptr; }

// Only sections of listed views are found. Those of a view deleted during drawing can no longer be
// deleted singly, so none is freed both here and by its view.
void DbgView_DeleteSection(const void* pointer) {
  DBGView* view = nullptr;
  DBGSection* section = DbgSectionListed(pointer, &view);
  if (section == nullptr) return;
  DbgViewUnlink(section, &view->first, &view->last);
  DbgViewDispose(section);
}

bool DbgView_SectionExists(const void* pointer) { return DbgSectionListed(pointer, nullptr) != nullptr; }

DBGView* DbgView_First() { return g_firstView; }

// Hidden views count too.
int32_t DbgView_Count() {
  int32_t count = 0;
  for (DBGView* v = g_firstView; v != nullptr; v = static_cast<DBGView*>(v->next)) ++count;
  return count;
}

void DebugViews_Draw() {
  g_viewsDrawing = true;
  // A view that a script adds during this loop goes to the end of the list, so it is normally
  // still drawn in the same pass.
  for (DBGView* v = g_firstView; v != nullptr; v = static_cast<DBGView*>(v->next)) v->Draw();
  g_viewsDrawing = false;
  // A queued section has already left its view's list, so a queued view does not delete it a
  // second time.
  for (DBGControl* element : g_deleteAfterDraw) delete element;
  g_deleteAfterDraw.clear();
}

void DebugViews_MenuItems() {
  for (DBGView* v = g_firstView; v != nullptr; v = static_cast<DBGView*>(v->next)) {
    ImGui::PushID(v->id);
    // The item toggles the same flag as the window's close button, and hidden views are listed so
    // that they can be brought back.
    ImGui::MenuItem(v->name, nullptr, &v->visible);
    ImGui::PopID();
  }
}

void DebugViews_FillHooks() {
  DbgOverlayHooks& h = DbgOverlay_Hooks;
  h.refCount = &DbgRef_Count;
  h.refCreate = &DbgHookCreate;
  h.refCreateIndexedByRef = &DbgRef_CreateIndexedByRef;
  h.refCreateMember = &DbgRef_CreateMember;
  h.refCreateElement = &DbgRef_CreateElement;
  h.refCreateNested = &DbgRef_CreateWithIndexRef;
  h.viewCreate = &DbgHookViewCreate;
  h.viewCount = &DbgView_Count;
  h.viewDelete = [](void* view) { DbgView_Delete(view); };
  h.viewExists = [](void* view) { return DbgView_ViewExists(view); };
  h.sectionCreate = &DbgHookSectionCreate;
  h.sectionDelete = [](void* section) { DbgView_DeleteSection(section); };
  h.sectionExists = [](void* section) { return DbgView_SectionExists(section); };
  h.addControl = &DbgHookAddControl;
  h.addFontGlyphs = [](const uint8_t* data, size_t length, int32_t size, int32_t range) {
    // The queue takes a 32-bit size, so a longer buffer is refused rather than cut.
    if (data == nullptr || length == 0 || length > size_t(INT32_MAX)) return;
    auto* copy = static_cast<uint8_t*>(std::malloc(length));
    if (copy == nullptr) return;
    std::memcpy(copy, data, length);
    // The script keeps its own buffer; the queue takes over the copy, so it is not freed here.
    DebugOverlay_QueueFont(copy, int32_t(length), size, range);
  };
  // The same two functions answer the input events' questions, so scripts and input handling get
  // one answer.
  h.wantsMouse = &DebugOverlay_WantsMouse;
  h.wantsKeyboard = &DebugOverlay_WantsKeyboard;
}
