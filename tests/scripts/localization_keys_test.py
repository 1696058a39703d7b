"""The key listing and table check of scripts/localization-keys, run on a small source tree in a temporary folder."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "localization-keys")
LANGUAGES = ["zh-Hans", "zh-Hant", "ja", "de", "fr", "es", "ko", "pt-BR"]

CPP = r'''
#include "Localization.h"
const QString toast = LOCALIZABLE("Queue item kept.");
QString a(bool on) { return localized(on ? QStringLiteral("On") : QStringLiteral("Off")); }
QString b() { return localized(QStringLiteral("Hello, " "world")); }
QString c(int n) { return localizedWithCount(QStringLiteral("%d of %@"), n); }
QString d() { return localized(QStringLiteral("Say \"hi\"")); }
// QString e() { return localized(QStringLiteral("Commented out")); }
/* localized(QStringLiteral("Block comment")) */
QString f() { return QStringLiteral("Not looked up // here"); }
QString g(const QString& key) { return localized(key); }
'''

QML = r'''
Item {
    function t(key) { return Language.table.string(key) }
    property string title: QT_TR_NOOP("Seed")
    Text { text: t("Paste " + "Next") }
    Text { text: Language.table.string(selected ? "Selected" : "Not Selected") }
    Text { text: root.t("%1 of %2") }
    // Text { text: t("Old") }
    Text { text: "Don't (t(\"count\"))" }
}
'''

KEYS = ["%1 of %2", "%d of %@", "Hello, world", "Not Selected", "Off", "On", "Paste Next", "Queue item kept.",
        'Say "hi"', "Seed", "Selected"]


class LocalizationKeysTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory()
        self.addCleanup(self.root.cleanup)
        self.write("src/Util/Sample.cpp", CPP)
        self.write("src/UI/Sample.qml", QML)
        self.write("src/UI/Notes.txt", 'localized(QStringLiteral("Not a source file"))')
        self.tables = {language: {key: "[%s] %s" % (language, key) for key in KEYS} for language in LANGUAGES}
        self.english = {"Seed": "Random seed"}

    def write(self, path, text):
        full = os.path.join(self.root.name, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def run_tool(self, *arguments):
        self.write("src/resources/Localizable/en.json", json.dumps(self.english, ensure_ascii=False))
        for language, table in self.tables.items():
            if table is not None:
                self.write("src/resources/Localizable/%s.json" % language, json.dumps(table, ensure_ascii=False))
        environment = dict(os.environ, LOCALIZATION_KEYS_ROOT=self.root.name)
        return subprocess.run([sys.executable, TOOL, *arguments], env=environment, capture_output=True, text=True)

    def check(self):
        result = self.run_tool("check")
        return result.returncode, [line for line in result.stdout.splitlines() if ": " in line and "keys," not in line]

    def test_list_finds_marked_ternary_and_joined_keys_and_skips_comments(self):
        result = self.run_tool("list")
        self.assertEqual(result.returncode, 0, result.stderr)
        listed = json.loads(result.stdout)
        self.assertEqual(sorted(listed), sorted(KEYS))
        # The English text, where the English table gives one, else the key.
        self.assertEqual(listed["Seed"], "Random seed")
        self.assertEqual(listed["On"], "On")

    def test_complete_tables_pass(self):
        self.assertEqual(self.check(), (0, []))

    def test_problems_fail_the_check(self):
        cases = [
            ("missing key", lambda: self.tables["de"].pop("Paste Next"), "de.json: missing key 'Paste Next'"),
            ("stale key", lambda: self.tables["ja"].update({"Gone": "x"}), "ja.json: stale key 'Gone'"),
            ("stale English key", lambda: self.english.update({"Gone": "x"}), "en.json: stale key 'Gone'"),
            ("placeholder order", lambda: self.tables["fr"].update({"%d of %@": "%@ sur %d"}),
             "fr.json: placeholders of '%d of %@' differ from the English text"),
            ("placeholder lost", lambda: self.tables["ko"].update({"%1 of %2": "%1"}),
             "ko.json: placeholders of '%1 of %2' differ from the English text"),
            ("missing table", lambda: self.tables.update({"es": None}), "es.json: missing table"),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                self.setUp()
                change()
                self.assertEqual(self.check(), (1, [expected]))

    def test_numbered_placeholders_may_move(self):
        self.tables["de"]["%1 of %2"] = "%2: %1"
        self.assertEqual(self.check(), (0, []))

    def test_missing_lists_what_a_table_lacks(self):
        del self.tables["zh-Hans"]["Seed"]
        result = self.run_tool("missing", "zh-Hans")
        self.assertEqual(json.loads(result.stdout), {"Seed": "Random seed"})


if __name__ == "__main__":
    unittest.main()
