// The desktop presenter: each dialog is a modal GTK 3 window whose controls sit where the
// template puts them, scaled by the dialog font as dialog units are.
#include <gtk/gtk.h>

#include <iostream>
#include <string>

#include "platform/dialog/DialogBitmaps.h"
#include "platform/dialog/DialogInternal.h"

namespace plat {

namespace {

// Setting a widget from the model makes GTK emit the same signals as the player's actions;
// while this is above 0 those signals are not the player's and send no command.
int g_syncing = 0;

// Counts instead of setting a flag so that nested scopes work: only the end of the outermost one
// brings g_syncing back to 0. Copying is deleted because a copy would count down without having
// counted up.
struct SyncScope {
    SyncScope() { ++g_syncing; }
    ~SyncScope() { --g_syncing; }
    SyncScope(const SyncScope&) = delete;
    SyncScope& operator=(const SyncScope&) = delete;
};

// One dialog's GTK side, owned through DialogObject::native from Create to Destroy. loop is
// non-null only while Run is running, and shownSource is non-zero only while the OnShownIdle call
// is queued. The units hold their defaults unless MeasureUnits gets a usable size.
struct GtkDialogData {
    GtkWidget* window = nullptr;
    GMainLoop* loop = nullptr;
    guint shownSource = 0;
    double unitX = 1.5;
    double unitY = 1.625;
};

// Dereferences native unchecked, so it may be called only between Create and Destroy. Widget may
// return null, and callers that can run outside that span test for it.
GtkDialogData& Data(const DialogObject& dialog) { return *static_cast<GtkDialogData*>(dialog.native); }
GtkWidget* Widget(const ControlObject& control) { return static_cast<GtkWidget*>(control.native); }

// GTK takes UTF-8 only; text that is not (an 8-bit code-page text) is read as Latin-1.
std::string Utf8(const std::string& text) {
    if (g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return text;
    std::string out;
    for (const unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Two bytes carry the 8 bits, the top two in the first: 0xE9 gives 0xC0 | 3 = 0xC3,
            // then 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// "&Settings" marks S as the short-cut; GTK marks it with '_' and needs a literal '_' doubled.
std::string ToMnemonic(const std::string& text) {
    // Works byte by byte and converts to UTF-8 last, which is possible because both markers are
    // ASCII. "A&&B_&C" becomes "A&B___C": the doubled & is a literal one, the underscore is
    // doubled, and the single & turns into the marker. A lone & at the end also becomes '_'.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            } else {
                out += '_';
            }
        } else if (c == '_') {
            out += "__";
        } else {
            out += c;
        }
    }
    return Utf8(out);
}

// The reverse of ToMnemonic, for ShownText: "A&B___C" gives "A&&B_&C" again. The result stays
// UTF-8, so a text that Utf8 had to convert does not come back in its first bytes. A null label
// gives an empty string.
std::string FromMnemonic(const char* label) {
    std::string out;
    if (label == nullptr) return out;
    for (const char* p = label; *p != '\0'; ++p) {
        if (*p == '_') {
            if (p[1] == '_') {
                out += '_';
                ++p;
            } else {
                out += '&';
            }
        } else if (*p == '&') {
            out += "&&";
        } else {
            out += *p;
        }
    }
    return out;
}

// Adds the style to the whole screen once per run. The rules reach only windows with the class
// that Create sets, so other GTK windows such as the message boxes keep the theme's padding.
void InstallStyle() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Desktop themes pad buttons for touch; the templates were laid out for compact controls.
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider,
                                    ".ostwick-dialog button { padding: 2px 8px; min-height: 0; }\n"
                                    ".ostwick-dialog checkbutton { padding: 0; }\n",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen holds its own reference to the provider, so this one can be dropped.
    g_object_unref(provider);
}

// Dialog units from the font, as the dialog manager measures them: a quarter of the average
// letter width across, an eighth of the line height down.
void MeasureUnits(GtkDialogData& data) {
    PangoLayout* layout = gtk_widget_create_pango_layout(data.window, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    // An empty measurement would make every control zero pixels in size, so the defaults stay in
    // that case.
    if (width > 0 && height > 0) {
        data.unitX = width / 52.0 / 4.0;
        data.unitY = height / 8.0;
    }
}

// Adding 0.5 before the cut rounds to the nearest pixel: 7 units at 1.625 are 11.375 and give 11,
// 5 units at 1.5 are 7.5 and give 8.
int Pixels(int units, double scale) { return static_cast<int>(units * scale + 0.5); }

// user is the address of the ControlObject given to MakeWidget, as in the other control handlers,
// so the dialog's controls must not move in memory while their widgets exist.
void OnButtonClicked(GtkButton*, gpointer user) {
    if (g_syncing > 0) return;
    SendCommand(*static_cast<ControlObject*>(user), BN_CLICKED);
}

void OnCheckToggled(GtkToggleButton* button, gpointer user) {
    if (g_syncing > 0) return;
    ControlObject& control = *static_cast<ControlObject*>(user);
    // The model is updated before the command goes out, so a procedure that asks for the check
    // state while handling it gets the new one.
    control.checked = gtk_toggle_button_get_active(button) ? BST_CHECKED : BST_UNCHECKED;
    SendCommand(control, BN_CLICKED);
}

void OnComboChanged(GtkComboBox* combo, gpointer user) {
    if (g_syncing > 0) return;
    ControlObject& control = *static_cast<ControlObject*>(user);
    // GTK gives -1 when no entry is active, and that goes into the model as it is.
    control.selection = gtk_combo_box_get_active(combo);
    SendCommand(control, CBN_SELCHANGE);
}

// Draws at the size the widget was given on screen, not the size in the template. TRUE ends GTK's
// handling of the draw signal here.
gboolean OnDrawPicture(GtkWidget* widget, cairo_t* cr, gpointer user) {
    const ControlObject& control = *static_cast<const ControlObject*>(user);
    DrawDialogBitmap(control.source->bitmap, cr, gtk_widget_get_allocated_width(widget),
                     gtk_widget_get_allocated_height(widget));
    return TRUE;
}

// Sends what a click on the button with this id would send, but needs no such control, so Esc,
// Enter and closing the window work in dialogs without a Cancel or OK button.
void SendDialogCommand(DialogObject& dialog, int controlId) {
    SendToProcedure(dialog, WM_COMMAND, MakeCommandParam(controlId, BN_CLICKED), 0);
}

// Closing the window is Cancel, as the dialog manager makes it.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer user) {
    SendDialogCommand(*static_cast<DialogObject*>(user), IDCANCEL);
    // TRUE stops GTK from destroying the window by itself. The procedure decides whether the
    // dialog ends, and the window and its data stay valid until Destroy.
    return TRUE;
}

// Returns the first push button with the default style in template order, or null. The style alone
// decides: a hidden or disabled button is returned too, and OnKeyPress tests for that.
ControlObject* DefaultButton(DialogObject& dialog) {
    for (ControlObject& control : dialog.controls) {
        if (control.kind == ControlKind::PushButton && (control.source->style & kStyleDefault)) return &control;
    }
    return nullptr;
}

// Esc is Cancel; Enter presses the default button unless a push button has the focus (which
// Enter then presses, as GTK does by itself).
gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer user) {
    DialogObject& dialog = *static_cast<DialogObject*>(user);
    if (event->keyval == GDK_KEY_Escape) {
        SendDialogCommand(dialog, IDCANCEL);
        return TRUE;
    }
    // FALSE passes the key on to GTK, which still has to handle Tab, the arrows, the short-cuts
    // and typing.
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter) return FALSE;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    // A check box is a GtkToggleButton, and that is a GtkButton as well, so it has to be excluded
    // by name: Enter on a focused check box goes to the default button and does not flip the box.
    if (focus != nullptr && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
    ControlObject* button = DefaultButton(dialog);
    if (button != nullptr && button->visible && button->enabled) {
        // Going through GTK's click emits "clicked", so OnButtonClicked sends the command just as
        // for the mouse.
        gtk_button_clicked(GTK_BUTTON(Widget(*button)));
    } else {
        SendDialogCommand(dialog, IDOK);
    }
    return TRUE;
}

gboolean OnShownIdle(gpointer user) {
    DialogObject& dialog = *static_cast<DialogObject*>(user);
    // Cleared before DialogShown runs, because this source ends with the return below and Destroy
    // must not try to remove it. Nothing touches the dialog after DialogShown, whatever the
    // program does in there.
    Data(dialog).shownSource = 0;
    DialogShown(dialog);
    return G_SOURCE_REMOVE;
}

// Puts DialogShown off to an idle call, so it runs from the main loop and not inside GTK's map
// handling. A window can be mapped more than once; the two tests keep a second event from queueing
// another call while one waits or once the dialog counts as shown.
gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer user) {
    DialogObject& dialog = *static_cast<DialogObject*>(user);
    GtkDialogData& data = Data(dialog);
    if (!dialog.shown && data.shownSource == 0) data.shownSource = g_idle_add(OnShownIdle, &dialog);
    return FALSE;
}

// Creates the widget and connects its signal with the control as user data. The handlers are live
// from here on, which is why SyncControl has to hold a SyncScope even during Create. A drop-down
// starts without entries; SyncItems fills it.
GtkWidget* MakeWidget(ControlObject& control) {
    GtkWidget* widget = nullptr;
    switch (control.kind) {
    case ControlKind::PushButton:
        widget = gtk_button_new_with_mnemonic(ToMnemonic(control.text).c_str());
        g_signal_connect(widget, "clicked", G_CALLBACK(OnButtonClicked), &control);
        break;
    case ControlKind::CheckBox:
        widget = gtk_check_button_new_with_mnemonic(ToMnemonic(control.text).c_str());
        g_signal_connect(widget, "toggled", G_CALLBACK(OnCheckToggled), &control);
        break;
    case ControlKind::Label:
        widget = gtk_label_new_with_mnemonic(ToMnemonic(control.text).c_str());
        // GTK centres a label's text in its space by default; 0 puts it at the left edge.
        gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
        break;
    case ControlKind::DropDownList:
        widget = gtk_combo_box_text_new();
        g_signal_connect(widget, "changed", G_CALLBACK(OnComboChanged), &control);
        break;
    case ControlKind::Picture:
        widget = gtk_drawing_area_new();
        g_signal_connect(widget, "draw", G_CALLBACK(OnDrawPicture), &control);
        break;
    }
    return widget;
}

// Copies the whole control from model to widget, whichever part changed. Without a widget, before
// Create or after Destroy, the change stays in the model only.
void SyncControl(ControlObject& control) {
    GtkWidget* widget = Widget(control);
    if (widget == nullptr) return;
    SyncScope scope;
    switch (control.kind) {
    case ControlKind::PushButton:
        gtk_button_set_label(GTK_BUTTON(widget), ToMnemonic(control.text).c_str());
        break;
    case ControlKind::CheckBox:
        gtk_button_set_label(GTK_BUTTON(widget), ToMnemonic(control.text).c_str());
        // Emits "toggled" when the state differs. Without the scope above, OnCheckToggled would
        // take that for a click and send BN_CLICKED.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), control.checked == BST_CHECKED);
        break;
    case ControlKind::Label:
        gtk_label_set_text_with_mnemonic(GTK_LABEL(widget), ToMnemonic(control.text).c_str());
        break;
    case ControlKind::DropDownList:
        gtk_combo_box_set_active(GTK_COMBO_BOX(widget), control.selection);
        break;
    case ControlKind::Picture:
        break;
    }
    gtk_widget_set_sensitive(widget, control.enabled);
    gtk_widget_set_visible(widget, control.visible);
}

// For drop-down lists only, as the widget is used as a GtkComboBoxText. The entries are rebuilt
// from the model in order, so an entry's row in GTK equals its index in control.items.
void SyncItems(ControlObject& control) {
    GtkWidget* widget = Widget(control);
    if (widget == nullptr) return;
    SyncScope scope;
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(widget);
    // Emptying the list drops the active entry and emits "changed". The scope matters here:
    // OnComboChanged would otherwise store -1 in control.selection before the last line restores
    // the choice from it.
    gtk_combo_box_text_remove_all(combo);
    for (const ComboItem& item : control.items) gtk_combo_box_text_append_text(combo, Utf8(item.text).c_str());
    gtk_combo_box_set_active(GTK_COMBO_BOX(widget), control.selection);
}

// Holds no state of its own; what belongs to a dialog hangs on its native pointer, so one
// presenter serves several dialogs, nested ones included. The order for each is Create, Run,
// Destroy.
class GtkDialogPresenter final : public DialogPresenter {
public:
    // Builds the window and its controls but does not show them; Run does that. dialog.native is
    // set first because the handlers and helpers reach the window through it.
    bool Create(DialogObject& dialog) override {
        InstallStyle();
        auto* data = new GtkDialogData;
        dialog.native = data;
        data->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* window = GTK_WINDOW(data->window);
        gtk_style_context_add_class(gtk_widget_get_style_context(data->window), "ostwick-dialog");
        gtk_window_set_title(window, Utf8(dialog.caption).c_str());
        gtk_window_set_modal(window, TRUE);
        gtk_window_set_resizable(window, FALSE);
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
        // Only a dialog made by this presenter has a GtkDialogData behind native; for another
        // presenter's dialog the cast in Data would read a foreign type.
        if (dialog.ownerDialog != nullptr && dialog.ownerDialog->presenter == this) {
            gtk_window_set_transient_for(window, GTK_WINDOW(Data(*dialog.ownerDialog).window));
            gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
        } else {
            gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        }
        MeasureUnits(*data);

        GtkWidget* fixed = gtk_fixed_new();
        gtk_widget_set_size_request(fixed, Pixels(dialog.source->width, data->unitX),
                                    Pixels(dialog.source->height, data->unitY));
        gtk_container_add(GTK_CONTAINER(window), fixed);
        gtk_widget_show(fixed);

        for (ControlObject& control : dialog.controls) {
            const ControlTemplate& source = *control.source;
            GtkWidget* widget = MakeWidget(control);
            control.native = widget;
            // A size request is a minimum in GTK, so a control whose text needs more room grows
            // beyond its template size.
            gtk_widget_set_size_request(widget, Pixels(source.width, data->unitX), Pixels(source.height, data->unitY));
            gtk_fixed_put(GTK_FIXED(fixed), widget, Pixels(source.x, data->unitX), Pixels(source.y, data->unitY));
            if (source.style & kStyleDefault) {
                // GTK accepts a widget as the window's default only if it can be one, so this
                // comes before gtk_window_set_default.
                gtk_widget_set_can_default(widget, TRUE);
                gtk_window_set_default(window, widget);
            }
            // New GTK widgets are hidden; this shows those the model has as visible and sets their
            // enabled and checked state.
            SyncControl(control);
        }
        // A label's short-cut moves to the control after it, as in the dialog manager.
        for (size_t i = 0; i + 1 < dialog.controls.size(); ++i) {
            // Runs after the loop above because the following control's widget must exist already.
            // The bound i + 1 < size leaves out a label in last place, which has no follower, and
            // also holds for an empty dialog.
            if (dialog.controls[i].kind == ControlKind::Label) {
                gtk_label_set_mnemonic_widget(GTK_LABEL(Widget(dialog.controls[i])), Widget(dialog.controls[i + 1]));
            }
        }

        g_signal_connect(data->window, "delete-event", G_CALLBACK(OnDelete), &dialog);
        // This handler runs before the window passes the key to the focused widget, so Esc and
        // Enter are decided here first.
        g_signal_connect(data->window, "key-press-event", G_CALLBACK(OnKeyPress), &dialog);
        g_signal_connect(data->window, "map-event", G_CALLBACK(OnMapped), &dialog);
        return true;
    }

    // Blocks until the dialog ends, in a loop of its own on the default context. Other windows are
    // served meanwhile, and a dialog opened from a handler runs its own loop inside this one.
    void Run(DialogObject& dialog) override {
        GtkDialogData& data = Data(dialog);
        if (ControlObject* button = DefaultButton(dialog)) gtk_widget_grab_focus(Widget(*button));
        gtk_window_present(GTK_WINDOW(data.window));
        data.loop = g_main_loop_new(nullptr, FALSE);
        // The dialog may have ended before the loop existed, when EndRequested had nothing to
        // quit. Entering the loop then would wait for a quit that has already been asked for.
        if (!dialog.ended) g_main_loop_run(data.loop);
        g_main_loop_unref(data.loop);
        data.loop = nullptr;
    }

    void Destroy(DialogObject& dialog) override {
        GtkDialogData* data = &Data(dialog);
        // The queued idle call holds a pointer to the dialog and would use it after the data is
        // gone.
        if (data->shownSource != 0) g_source_remove(data->shownSource);
        // Cleared before the widgets die, so a later ControlChanged, ItemsChanged or Redraw finds
        // null and does nothing. Destroying the window destroys its child widgets too.
        for (ControlObject& control : dialog.controls) control.native = nullptr;
        gtk_widget_destroy(data->window);
        // The window must leave the screen now: the program may not run GTK's loop again.
        gdk_display_flush(gdk_display_get_default());
        delete data;
        dialog.native = nullptr;
    }

    void CaptionChanged(DialogObject& dialog) override {
        gtk_window_set_title(GTK_WINDOW(Data(dialog).window), Utf8(dialog.caption).c_str());
    }

    void ControlChanged(ControlObject& control) override { SyncControl(control); }
    void ItemsChanged(ControlObject& control) override { SyncItems(control); }

    void Redraw(ControlObject& control) override {
        // Only marks the widget; OnDrawPicture paints it when the main loop next runs.
        if (GtkWidget* widget = Widget(control)) gtk_widget_queue_draw(widget);
    }

    void EndRequested(DialogObject& dialog) override {
        GtkDialogData& data = Data(dialog);
        // Quitting only asks the loop to stop: Run returns after the current handler has finished,
        // so the dialog is still whole while its procedure completes.
        if (data.loop != nullptr) g_main_loop_quit(data.loop);
    }

    int MessageBox(DialogObject* owner, std::string_view text, std::string_view caption, uint32_t flags) override {
        GtkMessageType type = GTK_MESSAGE_OTHER;
        // The flags hold two separate choices, the icon in bits 4 to 7 and the buttons in bits 0
        // to 3. An unknown icon shows none, and an unknown button set shows OK alone.
        switch (flags & 0xF0) {
        case MB_ICONERROR: type = GTK_MESSAGE_ERROR; break;
        case MB_ICONWARNING: type = GTK_MESSAGE_WARNING; break;
        case MB_ICONINFORMATION: type = GTK_MESSAGE_INFO; break;
        default: break;
        }
        const uint32_t kind = flags & 0x0F;
        const GtkButtonsType buttons = kind == MB_OKCANCEL ? GTK_BUTTONS_OK_CANCEL
                                       : kind == MB_YESNO  ? GTK_BUTTONS_YES_NO
                                                           : GTK_BUTTONS_OK;
        GtkWindow* parent = owner != nullptr && owner->native != nullptr ? GTK_WINDOW(Data(*owner).window) : nullptr;
        // The text goes in as an argument to "%s" because GTK reads this parameter as a printf
        // format, and a percent sign in the message would be taken for a conversion.
        GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, buttons, "%s", Utf8(std::string(text)).c_str());
        gtk_window_set_title(GTK_WINDOW(box), Utf8(std::string(caption)).c_str());
        const gint response = gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
        gdk_display_flush(gdk_display_get_default());
        switch (response) {
        case GTK_RESPONSE_OK: return IDOK;
        case GTK_RESPONSE_YES: return IDYES;
        case GTK_RESPONSE_NO: return IDNO;
        case GTK_RESPONSE_CANCEL: return IDCANCEL;
        // Reached when the box is closed without a button, by Esc or its window frame. The answer
        // must be one the caller expects: IDOK for an OK box, IDNO for yes/no, IDCANCEL otherwise.
        default: return kind == MB_OK ? IDOK : kind == MB_YESNO ? IDNO : IDCANCEL;
        }
    }

    bool Click(ControlObject& control) override {
        if (control.kind != ControlKind::PushButton && control.kind != ControlKind::CheckBox) return false;
        // Takes the same path as the player's click, through OnButtonClicked or OnCheckToggled; a
        // check box flips its state on the way. The widget must exist.
        gtk_button_clicked(GTK_BUTTON(Widget(control)));
        return true;
    }

    bool Select(ControlObject& control, int index) override {
        GtkComboBox* combo = GTK_COMBO_BOX(Widget(control));
        if (gtk_combo_box_get_active(combo) == index) {
            // GTK reports no change for the entry already chosen; the player's choice still counts.
            control.selection = index;
            SendCommand(control, CBN_SELCHANGE);
        } else {
            // Emits "changed", so OnComboChanged stores the index and sends the command; doing
            // either here as well would do it twice.
            gtk_combo_box_set_active(combo, index);
        }
        return true;
    }

    // Reads the title back from the window and not from dialog.caption, so it shows what GTK
    // really has, in UTF-8.
    std::string ShownCaption(const DialogObject& dialog) override {
        const char* title = gtk_window_get_title(GTK_WINDOW(Data(dialog).window));
        return title != nullptr ? title : "";
    }

    std::string ShownText(const ControlObject& control) override {
        GtkWidget* widget = Widget(control);
        switch (control.kind) {
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
            return FromMnemonic(gtk_button_get_label(GTK_BUTTON(widget)));
        case ControlKind::Label:
            // get_label keeps the underscores that FromMnemonic needs; gtk_label_get_text would
            // return the text without them.
            return FromMnemonic(gtk_label_get_label(GTK_LABEL(widget)));
        case ControlKind::DropDownList: {
            // GTK returns a new string that must be freed, or null when no entry is active; g_free
            // accepts null.
            gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(widget));
            std::string shown = text != nullptr ? text : "";
            g_free(text);
            return shown;
        }
        case ControlKind::Picture:
            break;
        }
        return std::string();
    }

    // Draws the window's contents under a caption bar (the desktop draws the real one, and a
    // bare X server none), so the picture shows the dialog's title too.
    bool Snapshot(DialogObject& dialog, const std::string& pngPath) override {
        GtkWidget* window = Data(dialog).window;
        // Changed texts may have sized the controls anew; lay them out before drawing.
        gtk_container_check_resize(GTK_CONTAINER(window));
        const int width = gtk_widget_get_allocated_width(window);
        const int height = gtk_widget_get_allocated_height(window);
        // GTK reports 1 by 1 for a widget that has not been laid out yet, so there is nothing to
        // draw.
        if (width <= 1 || height <= 1) return false;
        const int bar = 26;
        // The picture is taller than the window by the bar: a window of 300 by 200 gives 300 by
        // 226.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height + bar);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.22, 0.25, 0.30);
        cairo_paint(cr);
        PangoLayout* layout = gtk_widget_create_pango_layout(window, ShownCaption(dialog).c_str());
        int textWidth = 0, textHeight = 0;
        pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // Centres the title in the bar: text 16 pixels high starts at (26 - 16) / 2 = 5.
        cairo_move_to(cr, 10, (bar - textHeight) / 2.0);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
        // Moves the origin below the bar, so the window, which draws itself from (0, 0), does not
        // cover the title.
        cairo_translate(cr, 0, bar);
        gtk_widget_draw(window, cr);
        cairo_destroy(cr);
        const bool written = cairo_surface_write_to_png(surface, pngPath.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        return written;
    }
};

}  // namespace

// Starts GTK on the first call and remembers the outcome, so a failure is reported once and later
// calls return null at once. The presenter is a static object the caller must not delete.
DialogPresenter* DesktopPresenter() {
    static int state = 0;  // 0 not tried, 1 started, -1 failed
    if (state == 0) {
        // The program scans text in the C locale; GTK must not switch it to the user's.
        gtk_disable_setlocale();
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
        if (state < 0) std::cerr << "Ostwick: the desktop dialogs cannot open; the set-up dialogs answer themselves\n";
    }
    if (state < 0) return nullptr;
    static GtkDialogPresenter presenter;
    return &presenter;
}

}  // namespace plat
