/*
 * Asks two sources in turn for the preference: the desktop portal over the session bus, then
 * GNOME's settings. Both helpers turn a failure into NoPreference, so the answered flag is what
 * tells a portal that states no preference from one that could not be read. Once the portal
 * delivers a number, even 0, its answer is final and GNOME's setting is not read.
 */
#include "platform/desktop/color_scheme.hpp"

#include <gio/gio.h>

#include "platform/desktop/session_bus.hpp"

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace brosk {
namespace {

// The portal's org.freedesktop.appearance color-scheme: 0 no preference, 1 dark, 2 light.
ColorScheme portal_color_scheme(bool& answered) {
  answered = false;
  if (!session_bus_present()) return ColorScheme::NoPreference;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return ColorScheme::NoPreference;
  // With the no-auto-start flag a portal service that is not running is not launched just for this
  // question. The expected type "(v)" makes GIO fail the call for a reply of another shape, so the
  // unpacking below can rely on it.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
      "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
  g_object_unref(bus);
  if (reply == nullptr) return ColorScheme::NoPreference;
  ColorScheme scheme = ColorScheme::NoPreference;
  GVariant* outer = nullptr;
  g_variant_get(reply, "(v)", &outer);
  // Older portals wrap the value once more.
  GVariant* value = outer;
  // Each round releases the layer it opened, so value holds one reference when the loop ends. A
  // reply of (<uint32 1>) needs no round, and (<<uint32 1>>) needs one.
  while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
    answered = true;
    const guint32 number = g_variant_get_uint32(value);
    scheme = number == 1 ? ColorScheme::Dark : number == 2 ? ColorScheme::Light : ColorScheme::NoPreference;
  }
  if (value != nullptr) g_variant_unref(value);
  g_variant_unref(reply);
  return scheme;
}

// GNOME's org.gnome.desktop.interface color-scheme: "default", "prefer-dark" or "prefer-light".
ColorScheme gnome_color_scheme() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return ColorScheme::NoPreference;
  // g_settings_new aborts the process when the schema is not installed, and so does reading a key
  // the schema lacks, so both are looked up first.
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
  if (schema == nullptr) return ColorScheme::NoPreference;
  const bool has_key = g_settings_schema_has_key(schema, "color-scheme");
  g_settings_schema_unref(schema);
  if (!has_key) return ColorScheme::NoPreference;
  GSettings* settings = g_settings_new("org.gnome.desktop.interface");
  gchar* text = g_settings_get_string(settings, "color-scheme");
  // The view points into text, so the comparisons must be finished before g_free.
  const std::string_view value = text != nullptr ? text : "";
  const ColorScheme scheme = value == "prefer-dark"    ? ColorScheme::Dark
                             : value == "prefer-light" ? ColorScheme::Light
                                                       : ColorScheme::NoPreference;
  g_free(text);
  g_object_unref(settings);
  return scheme;
}

}  // namespace

ColorScheme desktop_color_scheme() {
  bool answered = false;
  const ColorScheme portal = portal_color_scheme(answered);
  if (answered) return portal;
  return gnome_color_scheme();
}

}  // namespace brosk
