<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>FolderProgress</name>
    <message>
        <source>Erasing a folder</source>
        <translation>Ein Ordner wird gelöscht</translation>
    </message>
    <message>
        <source>Files: %1 of %2</source>
        <translation>Dateien: %1 von %2</translation>
    </message>
    <message>
        <source>Bytes: %1 of %2</source>
        <translation>Bytes: %1 von %2</translation>
    </message>
</context>
<context>
    <name>FreeSpaceProgressView</name>
    <message>
        <source>Wiping the free space</source>
        <translation>Der freie Speicherplatz wird überschrieben</translation>
    </message>
    <message>
        <source>Starting...</source>
        <translation>Wird gestartet...</translation>
    </message>
    <message>
        <source>Filling the free space (pass %1 of %2)</source>
        <translation>Freier Speicherplatz wird gefüllt (Durchgang %1 von %2)</translation>
    </message>
    <message>
        <source>Overwriting freed names</source>
        <translation>Freigegebene Namen werden überschrieben</translation>
    </message>
    <message>
        <source>Releasing the space</source>
        <translation>Der Speicherplatz wird freigegeben</translation>
    </message>
    <message>
        <source>Trimming</source>
        <translation>TRIM wird ausgeführt</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Written: %1 of about %2</source>
        <translation>Geschrieben: %1 von etwa %2</translation>
    </message>
    <message>
        <source>Free space left: %1</source>
        <translation>Noch frei: %1</translation>
    </message>
    <message>
        <source>Rate: %1/s</source>
        <translation>Rate: %1/s</translation>
    </message>
    <message>
        <source>Names: %1 of %2</source>
        <translation>Namen: %1 von %2</translation>
    </message>
</context>
<context>
    <name>PlanProgress</name>
    <message>
        <source>Counting</source>
        <translation>Zählen</translation>
    </message>
    <message>
        <source>Found so far: %1 to erase (%2)</source>
        <translation>Bisher gefunden: %1 zu löschen (%2)</translation>
    </message>
</context>
<context>
    <name>ReportSaver</name>
    <message>
        <source>Save re&amp;port...</source>
        <translation>Bericht &amp;speichern...</translation>
    </message>
    <message>
        <source>PDF document (*.pdf)</source>
        <translation>PDF-Dokument (*.pdf)</translation>
    </message>
    <message>
        <source>JSON document (*.json)</source>
        <translation>JSON-Dokument (*.json)</translation>
    </message>
    <message>
        <source>Save report</source>
        <translation>Bericht speichern</translation>
    </message>
</context>
<context>
    <name>StorageWarning</name>
    <message>
        <source>What helps: full-disk encryption (the device then holds only ciphertext), the device&apos;s own secure erase, and wiping the free space (the &quot;Free Space&quot; group) after the erase.</source>
        <translation>Was hilft: eine Verschlüsselung des ganzen Datenträgers (er enthält dann nur Geheimtext), das sichere Löschen des Geräts selbst und das Überschreiben des freien Speicherplatzes (Gruppe „Freier Speicherplatz“) nach dem Löschen.</translation>
    </message>
    <message>
        <source>Overwriting cannot reach the old data of %1 on this storage:</source>
        <translation>Das Überschreiben erreicht die alten Daten von %1 auf diesem Speicher nicht:</translation>
    </message>
    <message>
        <source>Copies of the data of %1 may remain on this storage after it is overwritten:</source>
        <translation>Kopien der Daten von %1 können auf diesem Speicher nach dem Überschreiben erhalten bleiben:</translation>
    </message>
    <message>
        <source>Overwriting cannot reach the old data on this storage:</source>
        <translation>Überschreiben erreicht die alten Daten auf diesem Speicher nicht:</translation>
    </message>
    <message>
        <source>Copies of the data may remain on this storage after it is overwritten:</source>
        <translation>Kopien der Daten können auf diesem Speicher nach dem Überschreiben erhalten bleiben:</translation>
    </message>
    <message>
        <source>but overwriting could not reach the old data</source>
        <translation>aber das Überschreiben erreichte die alten Daten nicht</translation>
    </message>
    <message>
        <source>but copies may remain</source>
        <translation>aber Kopien können erhalten bleiben</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Vantor</source>
        <translation>Vantor</translation>
    </message>
    <message>
        <source>Folder Delete</source>
        <translation>Ordner löschen</translation>
    </message>
    <message>
        <source>Select a Folder:</source>
        <translation>Ordner auswählen:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>&amp;Erase</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Single File Delete</source>
        <translation>Einzelne Datei löschen</translation>
    </message>
    <message>
        <source>Select a File:</source>
        <translation>Datei auswählen:</translation>
    </message>
    <message>
        <source>E&amp;rase</source>
        <translation>Lös&amp;chen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Gutmann 35 - Passes</source>
        <translation>Gutmann - 35 Durchgänge</translation>
    </message>
    <message>
        <source>US DoD E, C &amp;&amp; E  - 7 Passes</source>
        <translation>US DoD E, C &amp;&amp; E - 7 Durchgänge</translation>
    </message>
    <message>
        <source>RCMP - 3 Passes</source>
        <translation>RCMP - 3 Durchgänge</translation>
    </message>
    <message>
        <source>Ones - 1 Passes</source>
        <translation>Einsen - 1 Durchgang</translation>
    </message>
    <message>
        <source>US DoD E - 3 Passes</source>
        <translation>US DoD E - 3 Durchgänge</translation>
    </message>
    <message>
        <source>Pseudorandom - 1 Passes</source>
        <translation>Pseudozufall - 1 Durchgang</translation>
    </message>
    <message>
        <source>&amp;Number of passes per file:</source>
        <translation>&amp;Anzahl der Durchgänge je Datei:</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Reduce memory usage</source>
        <translation>Speicherbedarf verringern</translation>
    </message>
    <message>
        <source>Delete Subfolder</source>
        <translation>Unterordner löschen</translation>
    </message>
    <message>
        <source>Silent Mode</source>
        <translation>Stiller Modus</translation>
    </message>
    <message>
        <source>Exit when finished</source>
        <translation>Nach Abschluss beenden</translation>
    </message>
    <message>
        <source>Ask before erasing</source>
        <translation>Vor dem Löschen nachfragen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Vantor v 1.0.0</source>
        <translation>Vantor v 1.0.0</translation>
    </message>
    <message>
        <source>Copyright (c) 2026 Vantor contributors</source>
        <translation>Copyright (c) 2026 die Mitwirkenden an Vantor</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Delete Folder</source>
        <translation>&amp;Ordner löschen</translation>
    </message>
    <message>
        <source>Delete F&amp;ile</source>
        <translation>&amp;Datei löschen</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber Vantor</translation>
    </message>
    <message>
        <source>Eraser</source>
        <comment>tab</comment>
        <translation>Vernichten</translation>
    </message>
    <message>
        <source>Eraser</source>
        <comment>settings group of the method</comment>
        <translation>Verfahren</translation>
    </message>
</context>
<context>
    <name>TVelProgressDialog</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Estimated time remaining:</source>
        <translation>Geschätzte Restzeit:</translation>
    </message>
    <message>
        <source>&lt;unknown&gt;</source>
        <translation>&lt;unbekannt&gt;</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>vantor</name>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>Displays version information.</source>
        <translation>Zeigt die Versionsinformation an.</translation>
    </message>
    <message>
        <source>Start from the default settings and remember nothing of this run.</source>
        <translation>Mit den Standardeinstellungen starten und von diesem Lauf nichts speichern.</translation>
    </message>
    <message>
        <source>Vantor overwrites files and folders so that what they held cannot be read back, then deletes them.
The paths given are put into the window; nothing is erased before you press Erase.</source>
        <translation>Vantor überschreibt Dateien und Ordner so, dass ihr Inhalt nicht wieder gelesen werden kann, und löscht sie dann.
Die angegebenen Pfade werden ins Fenster übernommen; gelöscht wird erst, wenn Sie auf „Löschen“ drücken.</translation>
    </message>
    <message>
        <source>Eraser Progress (%1 pass %2/%3) %4</source>
        <translation>Löschfortschritt (%1, Durchgang %2/%3) %4</translation>
    </message>
    <message>
        <source>Eraser Verifying (pass %1/%2) %3</source>
        <translation>Löschprüfung (Durchgang %1/%2) %3</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>%1 days, %2 hours</source>
        <translation>%1 Tage, %2 Stunden</translation>
    </message>
    <message>
        <source>%1 hours, %2 minutes</source>
        <translation>%1 Stunden, %2 Minuten</translation>
    </message>
    <message>
        <source>%1 minutes, %2 seconds</source>
        <translation>%1 Minuten, %2 Sekunden</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>&lt;unknown&gt;</source>
        <translation>&lt;unbekannt&gt;</translation>
    </message>
    <message>
        <source>Zeros</source>
        <translation>Nullen</translation>
    </message>
    <message>
        <source>Ones</source>
        <translation>Einsen</translation>
    </message>
    <message>
        <source>Pseudorandom data</source>
        <translation>Pseudozufallsdaten</translation>
    </message>
    <message>
        <source>RCMP (DSX)</source>
        <translation>RCMP (DSX)</translation>
    </message>
    <message>
        <source>US DoD 5220.22-M (E)</source>
        <translation>US DoD 5220.22-M (E)</translation>
    </message>
    <message>
        <source>US DoD 5220.22-M (ECE)</source>
        <translation>US DoD 5220.22-M (ECE)</translation>
    </message>
    <message>
        <source>Gutmann (35 pass)</source>
        <translation>Gutmann (35 Durchgänge)</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>Ungültiger Dateiname</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Zu viele offene Dateien</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>Zugriff auf die Datei verweigert</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Datenträger voll</translation>
    </message>
    <message>
        <source>done</source>
        <translation>erledigt</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>size</source>
        <translation>Größe ermitteln</translation>
    </message>
    <message>
        <source>write</source>
        <translation>Schreiben</translation>
    </message>
    <message>
        <source>sync</source>
        <translation>Auf den Datenträger schreiben</translation>
    </message>
    <message>
        <source>rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>truncate</source>
        <translation>Kürzen</translation>
    </message>
    <message>
        <source>times</source>
        <translation>Zeitstempel setzen</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>list folder</source>
        <translation>Ordner auflisten</translation>
    </message>
    <message>
        <source>remove folder</source>
        <translation>Ordner entfernen</translation>
    </message>
    <message>
        <source>changed under the walk</source>
        <translation>während des Durchlaufs verändert</translation>
    </message>
    <message>
        <source>other file system</source>
        <translation>anderes Dateisystem</translation>
    </message>
    <message>
        <source>refused</source>
        <translation>abgelehnt</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>verify</source>
        <translation>Prüfen</translation>
    </message>
    <message>
        <source>command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <source>bad input</source>
        <translation>ungültige Eingabe</translation>
    </message>
    <message>
        <source>other</source>
        <translation>anderer Fehler</translation>
    </message>
    <message>
        <source>paths</source>
        <translation>Pfade</translation>
    </message>
    <message>
        <source>[PATH...]</source>
        <translation>[PFAD...]</translation>
    </message>
    <message>
        <source>not started</source>
        <translation>nicht begonnen</translation>
    </message>
    <message>
        <source>attributes</source>
        <translation>Attribute</translation>
    </message>
    <message>
        <source>Files and folders to put into the window.</source>
        <translation>Dateien und Ordner, die ins Fenster übernommen werden.</translation>
    </message>
</context>
<context>
    <name>vantor::Dialogs</name>
    <message>
        <source>&amp;Erase</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Erase &amp;anyway</source>
        <translation>&amp;Trotzdem löschen</translation>
    </message>
</context>
<context>
    <name>vantor::DrivesPage</name>
    <message>
        <source>loop device on %1</source>
        <translation>Loop-Gerät auf %1</translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <source>&amp;Erase checked drives</source>
        <translation>Markierte Laufwerke &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Verify: read the drive back after the last step</source>
        <translation>&amp;Prüfen: das Laufwerk nach dem letzten Schritt zurücklesen</translation>
    </message>
    <message>
        <source>Erase whole drives: every byte of each checked drive is overwritten. A drive that is mounted, holds swap or the running system, or is used by another device cannot be checked; the reason is shown beside it.</source>
        <translation>Ganze Laufwerke löschen: jedes Byte jedes markierten Laufwerks wird überschrieben. Ein Laufwerk, das eingehängt ist, Auslagerungsspeicher oder das laufende System enthält oder von einem anderen Gerät benutzt wird, kann nicht markiert werden; der Grund steht daneben.</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Laufwerk</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Modell</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>No last step</source>
        <translation>Kein letzter Schritt</translation>
    </message>
    <message>
        <source>Then have the drive zero every block</source>
        <translation>Danach jeden Block vom Laufwerk nullen lassen</translation>
    </message>
    <message>
        <source>Then have the drive discard every block</source>
        <translation>Danach jeden Block vom Laufwerk verwerfen lassen</translation>
    </message>
    <message>
        <source>free</source>
        <translation>frei</translation>
    </message>
    <message>
        <source>refused: %1</source>
        <translation>abgelehnt: %1</translation>
    </message>
    <message>
        <source>Erase these drives? Everything on them is destroyed and cannot be brought back.
%1</source>
        <translation>Diese Laufwerke löschen? Alles darauf wird vernichtet und lässt sich nicht zurückholen.
%1</translation>
    </message>
    <message>
        <source>waiting</source>
        <translation>wartet</translation>
    </message>
    <message>
        <source>zeroing</source>
        <translation>nullt</translation>
    </message>
    <message>
        <source>discarding</source>
        <translation>verwirft</translation>
    </message>
    <message>
        <source>verifying</source>
        <translation>prüft</translation>
    </message>
    <message>
        <source>pass %1 of %2</source>
        <translation>Durchgang %1 von %2</translation>
    </message>
    <message>
        <source>erased and verified</source>
        <translation>gelöscht und geprüft</translation>
    </message>
    <message>
        <source>erased</source>
        <translation>gelöscht</translation>
    </message>
    <message>
        <source>cancelled: not erased (%1 written)</source>
        <translation>abgebrochen: nicht gelöscht (%1 geschrieben)</translation>
    </message>
    <message>
        <source>failed: not erased (%1 written): %2</source>
        <translation>fehlgeschlagen: nicht gelöscht (%1 geschrieben): %2</translation>
    </message>
    <message>
        <source>done</source>
        <translation>fertig</translation>
    </message>
    <message>
        <source>not erased</source>
        <translation>nicht gelöscht</translation>
    </message>
    <message>
        <source>%1 of %2 drives erased.</source>
        <translation>%1 von %2 Laufwerken gelöscht.</translation>
    </message>
    <message>
        <source>Drives</source>
        <translation>Laufwerke</translation>
    </message>
    <message>
        <source>Refresh the list of drives</source>
        <translation>Liste der Laufwerke aktualisieren</translation>
    </message>
    <message>
        <source>Erase the checked drives</source>
        <translation>Markierte Laufwerke löschen</translation>
    </message>
    <message>
        <source>Cancel the erase of the drives</source>
        <translation>Löschen der Laufwerke abbrechen</translation>
    </message>
    <message>
        <source>Verify the drives</source>
        <translation>Laufwerke prüfen</translation>
    </message>
    <message>
        <source>Last step of a drive erase</source>
        <translation>Letzter Schritt beim Löschen eines Laufwerks</translation>
    </message>
    <message>
        <source>Progress of %1</source>
        <translation>Fortschritt von %1</translation>
    </message>
</context>
<context>
    <name>vantor::FreeSpaceGroup</name>
    <message>
        <source>Free Space</source>
        <translation>Freier Speicherplatz</translation>
    </message>
    <message>
        <source>Era&amp;se</source>
        <translation>Über&amp;schreiben</translation>
    </message>
    <message>
        <source>Wipe the free space of the disk holding:</source>
        <translation>Freien Speicherplatz des Datenträgers überschreiben, auf dem dieser Ordner liegt:</translation>
    </message>
    <message>
        <source>Wipe the free space of the disk that holds this folder?

%1

About %2 free will be filled with %3 data, %4, then released; nothing that exists is touched. While the disk is full, other programs may fail to write to it.</source>
        <translation>Den freien Speicherplatz des Datenträgers überschreiben, auf dem dieser Ordner liegt?

%1

Etwa %2 freier Platz werden mit %3, %4, gefüllt und dann wieder freigegeben; nichts Vorhandenes wird angetastet. Solange der Datenträger voll ist, können andere Programme möglicherweise nicht darauf schreiben.</translation>
    </message>
</context>
<context>
    <name>vantor::ItemList</name>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nicht gefunden</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Anderes</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>nicht gefunden</translation>
    </message>
    <message>
        <source>refused</source>
        <translation>abgelehnt</translation>
    </message>
    <message>
        <source>folder, only the files directly in it: </source>
        <translation>Ordner, nur die Dateien direkt darin: </translation>
    </message>
    <message>
        <source>folder: </source>
        <translation>Ordner: </translation>
    </message>
    <message>
        <source>Items to Erase</source>
        <translation>Zu löschende Elemente</translation>
    </message>
    <message>
        <source>Re&amp;move</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>Erase &amp;All</source>
        <translation>&amp;Alle löschen</translation>
    </message>
    <message>
        <source>Items to erase</source>
        <translation>Zu löschende Elemente</translation>
    </message>
    <message>
        <source>Remove the selected items from the list</source>
        <translation>Die gewählten Elemente aus der Liste entfernen</translation>
    </message>
    <message>
        <source>Erase all items of the list</source>
        <translation>Alle Elemente der Liste löschen</translation>
    </message>
    <message>
        <source>Result of the last erase of the list</source>
        <translation>Ergebnis des letzten Löschens der Liste</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message numerus="yes">
        <source>Erase these %n items?</source>
        <translation>
            <numerusform>Dieses %n Element löschen?</numerusform>
            <numerusform>Diese %n Elemente löschen?</numerusform>
        </translation>
    </message>
    <message>
        <source>In all: </source>
        <translation>Insgesamt: </translation>
    </message>
    <message>
        <source>Method: </source>
        <translation>Verfahren: </translation>
    </message>
    <message>
        <source>Refused by the erase and left where they are: %1.</source>
        <translation>Vom Löschen abgelehnt und an ihrem Ort belassen: %1.</translation>
    </message>
    <message>
        <source>What is erased cannot be brought back.</source>
        <translation>Was gelöscht ist, lässt sich nicht zurückholen.</translation>
    </message>
    <message>
        <source>Erase this item?</source>
        <translation>Dieses Element löschen?</translation>
    </message>
</context>
<context>
    <name>vantor::ReportFieldsBox</name>
    <message>
        <source>Erasure report</source>
        <translation>Löschbericht</translation>
    </message>
    <message>
        <source>&amp;Save fields</source>
        <translation>Felder &amp;speichern</translation>
    </message>
    <message>
        <source>The report fields could not be saved: %1</source>
        <translation>Die Berichtsfelder konnten nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Save the report fields</source>
        <translation>Felder des Berichts speichern</translation>
    </message>
</context>
<context>
    <name>vantor::TForm1</name>
    <message>
        <source>Select a folder</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source> file, </source>
        <translation> Datei, </translation>
    </message>
    <message>
        <source> files, </source>
        <translation> Dateien, </translation>
    </message>
    <message>
        <source>the file</source>
        <translation>Die Datei</translation>
    </message>
    <message>
        <source>the folder and everything in it</source>
        <translation>Den Ordner mit seinem gesamten Inhalt</translation>
    </message>
    <message>
        <source>the files directly in the folder (its subfolders stay)</source>
        <translation>Die Dateien direkt im Ordner (seine Unterordner bleiben)</translation>
    </message>
    <message>
        <source>Erase %1?</source>
        <translation>%1 löschen?</translation>
    </message>
    <message>
        <source>
Method: </source>
        <translation>
Verfahren: </translation>
    </message>
    <message>
        <source>

What is erased cannot be brought back.</source>
        <translation>

Gelöschtes lässt sich nicht wiederherstellen.</translation>
    </message>
    <message>
        <source>Successfuly Erased....    (</source>
        <translation>Erfolgreich gelöscht....    (</translation>
    </message>
    <message>
        <source>) Files Deleted</source>
        <translation>) Dateien gelöscht</translation>
    </message>
    <message>
        <source>Cancelled....    </source>
        <translation>Abgebrochen....    </translation>
    </message>
    <message>
        <source>Not Erased....    </source>
        <translation>Nicht gelöscht....    </translation>
    </message>
    <message>
        <source>Not Erased....    Folder not found</source>
        <translation>Nicht gelöscht....    Ordner nicht gefunden</translation>
    </message>
    <message>
        <source>The folder was not found. Nothing was erased.</source>
        <translation>Der Ordner wurde nicht gefunden. Es wurde nichts gelöscht.</translation>
    </message>
    <message>
        <source>The operation was cancelled. Some items were not erased and may still be readable.</source>
        <translation>Der Vorgang wurde abgebrochen. Einige Einträge wurden nicht gelöscht und sind möglicherweise noch lesbar.</translation>
    </message>
    <message>
        <source>Some items could not be erased and may still be readable.</source>
        <translation>Einige Einträge konnten nicht gelöscht werden und sind möglicherweise noch lesbar.</translation>
    </message>
    <message>
        <source>

First item not erased:
</source>
        <translation>

Erster nicht gelöschter Eintrag:
</translation>
    </message>
    <message>
        <source> more not erased)</source>
        <translation> weitere nicht gelöscht)</translation>
    </message>
    <message>
        <source>Some items were not erased</source>
        <translation>Einige Einträge wurden nicht gelöscht</translation>
    </message>
    <message>
        <source>: Some items could not be erased</source>
        <translation>: Einige Einträge konnten nicht gelöscht werden</translation>
    </message>
    <message>
        <source>Open file was cancelled</source>
        <translation>Das Öffnen der Datei wurde abgebrochen</translation>
    </message>
    <message>
        <source>Erase the file?

</source>
        <translation>Die Datei löschen?

</translation>
    </message>
    <message>
        <source>
Method: random bytes, </source>
        <translation>
Verfahren: Zufallsbytes, </translation>
    </message>
    <message>
        <source>The operation was cancelled. The file was not erased and may still be readable.</source>
        <translation>Der Vorgang wurde abgebrochen. Die Datei wurde nicht gelöscht und ist möglicherweise noch lesbar.</translation>
    </message>
    <message>
        <source>Successfuly Erased</source>
        <translation>Erfolgreich gelöscht</translation>
    </message>
    <message>
        <source>&apos; is not a valid integer value</source>
        <translation>&apos; ist keine gültige ganze Zahl</translation>
    </message>
    <message>
        <source>An erase is running. Cancel it and close Vantor once it has stopped?

Items not erased by then stay where they are and may still be readable.</source>
        <translation>Ein Löschvorgang läuft. Soll er abgebrochen und Vantor geschlossen werden, sobald er angehalten hat?

Bis dahin nicht gelöschte Einträge bleiben, wo sie sind, und sind möglicherweise noch lesbar.</translation>
    </message>
    <message numerus="yes">
        <source>%n passes</source>
        <translation>
            <numerusform>%n Durchgang</numerusform>
            <numerusform>%n Durchgänge</numerusform>
        </translation>
    </message>
    <message>
        <source>Verify the last pass</source>
        <translation>Letzten Durchgang prüfen</translation>
    </message>
    <message>
        <source>Choose a folder on the disk whose free space is to be wiped.</source>
        <translation>Wählen Sie einen Ordner auf dem Datenträger, dessen freier Speicherplatz überschrieben werden soll.</translation>
    </message>
    <message>
        <source>Free Space Wiped</source>
        <translation>Freier Speicherplatz überschrieben</translation>
    </message>
    <message>
        <source>The wipe was cancelled and its files were deleted. The free space may still hold the data of files deleted earlier.</source>
        <translation>Das Überschreiben wurde abgebrochen, seine Dateien wurden gelöscht. Der freie Speicherplatz kann noch Daten früher gelöschter Dateien enthalten.</translation>
    </message>
    <message>
        <source>Not Wiped....    </source>
        <translation>Nicht überschrieben....    </translation>
    </message>
    <message>
        <source>The free space could not be wiped: %1</source>
        <translation>Der freie Speicherplatz konnte nicht überschrieben werden: %1</translation>
    </message>
    <message>
        <source>

Refused by the erase and left where they are: %1. The first:</source>
        <translation>

Vom Löschen abgelehnt und an ihrem Platz gelassen: %1. Das erste:</translation>
    </message>
    <message>
        <source>Cancelled; nothing was erased.</source>
        <translation>Abgebrochen; nichts wurde gelöscht.</translation>
    </message>
    <message>
        <source>Erased....    (%1) Files Deleted</source>
        <translation>Gelöscht....    (%1) Dateien gelöscht</translation>
    </message>
    <message>
        <source>Items never reached, left in place: %1.</source>
        <translation>Nie erreichte Einträge, an ihrem Platz gelassen: %1.</translation>
    </message>
    <message>
        <source>%1 not started, left in place</source>
        <translation>%1 nicht begonnen, an ihrem Platz gelassen</translation>
    </message>
    <message>
        <source>The file is not erased: %1</source>
        <translation>Die Datei wird nicht gelöscht: %1</translation>
    </message>
    <message>
        <source>copies may remain</source>
        <translation>Kopien können bleiben</translation>
    </message>
    <message>
        <source>not reachable</source>
        <translation>nicht erreichbar</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>the wipe gave no report</source>
        <translation>das Überschreiben gab keinen Bericht</translation>
    </message>
    <message>
        <source>no reason was given</source>
        <translation>kein Grund wurde genannt</translation>
    </message>
    <message>
        <source>Wiped....    %1: %2</source>
        <translation>Überschrieben....    %1: %2</translation>
    </message>
    <message numerus="yes">
        <source>Ones - %n Passes</source>
        <translation>
            <numerusform>Einsen - %n Durchgang</numerusform>
            <numerusform>Einsen - %n Durchgänge</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Pseudorandom - %n Passes</source>
        <translation>
            <numerusform>Pseudozufall - %n Durchgang</numerusform>
            <numerusform>Pseudozufall - %n Durchgänge</numerusform>
        </translation>
    </message>
    <message>
        <source>Not found: %1</source>
        <translation>Nicht gefunden: %1</translation>
    </message>
    <message>
        <source>Counting...</source>
        <translation>Zählt...</translation>
    </message>
    <message>
        <source>Erased, </source>
        <translation>Gelöscht, </translation>
    </message>
    <message numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%n Element</numerusform>
            <numerusform>%n Elemente</numerusform>
        </translation>
    </message>
    <message>
        <source>1 pass</source>
        <translation>1 Durchgang</translation>
    </message>
    <message>
        <source>1 item</source>
        <translation>1 Element</translation>
    </message>
    <message>
        <source>Folder to erase</source>
        <translation>Zu löschender Ordner</translation>
    </message>
    <message>
        <source>Choose the folder to erase</source>
        <translation>Den zu löschenden Ordner wählen</translation>
    </message>
    <message>
        <source>Erase the folder</source>
        <translation>Den Ordner löschen</translation>
    </message>
    <message>
        <source>Result of the last folder erase</source>
        <translation>Ergebnis des letzten Ordnerlöschens</translation>
    </message>
    <message>
        <source>File to erase</source>
        <translation>Zu löschende Datei</translation>
    </message>
    <message>
        <source>Choose the file to erase</source>
        <translation>Die zu löschende Datei wählen</translation>
    </message>
    <message>
        <source>Erase the file</source>
        <translation>Die Datei löschen</translation>
    </message>
    <message>
        <source>Result of the last file erase</source>
        <translation>Ergebnis des letzten Dateilöschens</translation>
    </message>
    <message>
        <source>Progress of the file erase</source>
        <translation>Fortschritt des Dateilöschens</translation>
    </message>
    <message>
        <source>Number of passes per file</source>
        <translation>Anzahl der Durchgänge je Datei</translation>
    </message>
    <message>
        <source>Folder on the disk whose free space is wiped</source>
        <translation>Ordner auf dem Datenträger, dessen freier Speicherplatz überschrieben wird</translation>
    </message>
    <message>
        <source>Choose the folder on the disk whose free space is wiped</source>
        <translation>Den Ordner auf dem Datenträger wählen, dessen freier Speicherplatz überschrieben wird</translation>
    </message>
    <message>
        <source>Wipe the free space</source>
        <translation>Den freien Speicherplatz überschreiben</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Homepage</source>
        <translation>Homepage</translation>
    </message>
    <message>
        <source>Save the report of the last erase</source>
        <translation>Den Bericht des letzten Löschens speichern</translation>
    </message>
    <message>
        <source>Drives</source>
        <translation>Laufwerke</translation>
    </message>
    <message>
        <source>Drives are being erased. Cancel their erase and close Vantor once it has stopped?

A drive not erased by then may still be readable.</source>
        <translation>Laufwerke werden gelöscht. Soll ihr Löschen abgebrochen und Vantor geschlossen werden, sobald es angehalten hat?

Ein Laufwerk, das bis dahin nicht gelöscht ist, kann noch lesbar sein.</translation>
    </message>
    <message>
        <source>Overwritten....    </source>
        <translation>Überschrieben....    </translation>
    </message>
    <message>
        <source>Incomplete....    </source>
        <translation>Unvollständig....    </translation>
    </message>
    <message>
        <source>What was not erased stays where it was and may still be readable.</source>
        <translation>Was nicht gelöscht wurde, bleibt an seinem Platz und ist möglicherweise noch lesbar.</translation>
    </message>
</context>
<context>
    <name>vantor::WorkProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Time left: %1 h %2 min</source>
        <translation>Restzeit: %1 h %2 min</translation>
    </message>
    <message>
        <source>Time left: %1 min %2 s</source>
        <translation>Restzeit: %1 min %2 s</translation>
    </message>
    <message>
        <source>Time left: %1 s</source>
        <translation>Restzeit: %1 s</translation>
    </message>
</context>
</TS>
