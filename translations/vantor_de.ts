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
        <source>Vantor will ask for an administrator&apos;s consent to clear them after the erase.</source>
        <translation>Vantor bittet nach dem Löschen um die Zustimmung eines Administrators, um sie zu beseitigen.</translation>
    </message>
    <message>
        <source>A free-space wipe of this drive as administrator would remove them.</source>
        <translation>Ein Überschreiben des freien Speicherplatzes dieses Laufwerks als Administrator würde sie beseitigen.</translation>
    </message>
    <message>
        <source>The names of the erased items may remain on this storage:</source>
        <translation>Die Namen der gelöschten Elemente können auf diesem Speicher erhalten bleiben:</translation>
    </message>
    <message>
        <source>Values of the items&apos; extended attributes may remain on this storage:</source>
        <translation>Werte der erweiterten Attribute der Elemente können auf diesem Speicher erhalten bleiben:</translation>
    </message>
    <message>
        <source>The names of the erased items and values of their extended attributes may remain on this storage:</source>
        <translation>Die Namen der gelöschten Elemente und Werte ihrer erweiterten Attribute können auf diesem Speicher erhalten bleiben:</translation>
    </message>
    <message>
        <source>but overwriting could not reach the old data: %1</source>
        <translation>aber das Überschreiben konnte die alten Daten nicht erreichen: %1</translation>
    </message>
    <message>
        <source>but copies may remain: %1</source>
        <translation>aber Kopien können erhalten bleiben: %1</translation>
    </message>
    <message>
        <source>their names may remain on this drive</source>
        <translation>ihre Namen können auf diesem Laufwerk erhalten bleiben</translation>
    </message>
    <message>
        <source>values of their extended attributes may remain on this drive</source>
        <translation>Werte ihrer erweiterten Attribute können auf diesem Laufwerk erhalten bleiben</translation>
    </message>
    <message>
        <source>their names and values of their extended attributes may remain on this drive</source>
        <translation>ihre Namen und Werte ihrer erweiterten Attribute können auf diesem Laufwerk erhalten bleiben</translation>
    </message>
    <message>
        <source>but %1.</source>
        <translation>aber %1.</translation>
    </message>
    <message>
        <source>%1; %2.</source>
        <translation>%1; %2.</translation>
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
    <message>
        <source>in use: another program holds the drive (or a mount outside this program&apos;s view), the kernel refused the exclusive open</source>
        <translation>in Benutzung: ein anderes Programm hält das Laufwerk (oder eine Einhängung außerhalb der Sicht dieses Programms), der Kernel hat das exklusive Öffnen verweigert</translation>
    </message>
    <message>
        <source>in use: %1</source>
        <translation>in Benutzung: %1</translation>
    </message>
    <message>
        <source>holds the running system: %1</source>
        <translation>enthält das laufende System: %1</translation>
    </message>
    <message>
        <source>the drive is read-only</source>
        <translation>das Laufwerk ist schreibgeschützt</translation>
    </message>
    <message>
        <source>the drive holds no data (no medium, or nothing attached)</source>
        <translation>das Laufwerk enthält keine Daten (kein Medium oder nichts angeschlossen)</translation>
    </message>
    <message>
        <source>%1 mounted on %2</source>
        <translation>%1 eingehängt in %2</translation>
    </message>
    <message>
        <source>mounted on %1</source>
        <translation>eingehängt in %1</translation>
    </message>
    <message>
        <source>active swap on %1</source>
        <translation>aktiver Auslagerungsspeicher auf %1</translation>
    </message>
    <message>
        <source>active swap</source>
        <translation>aktiver Auslagerungsspeicher</translation>
    </message>
    <message>
        <source>an active swap file</source>
        <translation>eine aktive Auslagerungsdatei</translation>
    </message>
    <message>
        <source>%1 is over that file</source>
        <translation>%1 liegt über dieser Datei</translation>
    </message>
    <message>
        <source>%1 held open exclusively by another program</source>
        <translation>%1 wird von einem anderen Programm exklusiv offen gehalten</translation>
    </message>
    <message>
        <source>held open exclusively by another program</source>
        <translation>von einem anderen Programm exklusiv offen gehalten</translation>
    </message>
    <message>
        <source>%1 held by %2</source>
        <translation>%1 wird von %2 belegt</translation>
    </message>
    <message>
        <source>%1 backs %2</source>
        <translation>%1 liegt unter %2</translation>
    </message>
    <message>
        <source>%1 lies on %2</source>
        <translation>%1 liegt auf %2</translation>
    </message>
    <message>
        <source>%1 is over the same device as %2</source>
        <translation>%1 liegt über demselben Gerät wie %2</translation>
    </message>
    <message>
        <source>%1 is over the same file as %2</source>
        <translation>%1 liegt über derselben Datei wie %2</translation>
    </message>
    <message>
        <source>backs %1, beneath %2</source>
        <translation>liegt unter %1, unter %2</translation>
    </message>
    <message>
        <source>backs %1, %2</source>
        <translation>liegt unter %1, %2</translation>
    </message>
    <message>
        <source>attached to %1: detach it first</source>
        <translation>an %1 angebunden: zuerst lösen</translation>
    </message>
    <message>
        <source>attached to %1: detach them first</source>
        <translation>an %1 angebunden: zuerst lösen</translation>
    </message>
    <message>
        <source>zeroed by the device (BLKZEROOUT)</source>
        <translation>vom Gerät genullt (BLKZEROOUT)</translation>
    </message>
    <message>
        <source>discarded securely (BLKSECDISCARD)</source>
        <translation>sicher verworfen (BLKSECDISCARD)</translation>
    </message>
    <message>
        <source>discarded (BLKDISCARD; the device forgets the blocks)</source>
        <translation>verworfen (BLKDISCARD; das Gerät vergisst die Blöcke)</translation>
    </message>
    <message>
        <source>zero-out refused by the device at offset %1: %2</source>
        <translation>Nullen vom Gerät an Position %1 abgelehnt: %2</translation>
    </message>
    <message>
        <source>discard refused by the device at offset %1: %2</source>
        <translation>Verwerfen vom Gerät an Position %1 abgelehnt: %2</translation>
    </message>
    <message>
        <source>cancelled after %1 bytes were written over the drive (%2 of %3 passes whole): not erased</source>
        <translation>abgebrochen, nachdem %1 Bytes über das Laufwerk geschrieben waren (%2 von %3 Durchgängen vollständig): nicht gelöscht</translation>
    </message>
    <message>
        <source>the drive is no longer there under %1</source>
        <translation>das Laufwerk ist unter %1 nicht mehr vorhanden</translation>
    </message>
    <message>
        <source>%1 names another device than the one chosen</source>
        <translation>%1 bezeichnet ein anderes Gerät als das gewählte</translation>
    </message>
    <message>
        <source>the drive went away</source>
        <translation>das Laufwerk ist verschwunden</translation>
    </message>
    <message>
        <source>not the drive that was chosen: its %1</source>
        <translation>nicht das gewählte Laufwerk: %1</translation>
    </message>
    <message>
        <source>the drive&apos;s size changed from %1 to %2 bytes</source>
        <translation>die Größe des Laufwerks hat sich von %1 auf %2 Bytes geändert</translation>
    </message>
    <message>
        <source>%1 bytes do not read back as zeros after the zero, the first at offset %2</source>
        <translation>%1 Bytes lesen sich nach dem Nullen nicht als Nullen zurück, das erste an Position %2</translation>
    </message>
    <message>
        <source>%1 bytes do not read back as zeros after the discard, the first at offset %2 (the device keeps discarded blocks readable)</source>
        <translation>%1 Bytes lesen sich nach dem Verwerfen nicht als Nullen zurück, das erste an Position %2 (das Gerät hält verworfene Blöcke lesbar)</translation>
    </message>
    <message>
        <source>Trimming the blocks that the erase freed on %1 needs root</source>
        <translation>Das Trimmen der Blöcke, die das Löschen auf %1 freigegeben hat, erfordert Root-Rechte</translation>
    </message>
    <message>
        <source>The blocks that the erase freed on %1 could not be trimmed: %2</source>
        <translation>Die Blöcke, die das Löschen auf %1 freigegeben hat, konnten nicht getrimmt werden: %2</translation>
    </message>
    <message>
        <source>The erase freed %1 on %2, but the file system trimmed none of it</source>
        <translation>Das Löschen hat %1 auf %2 freigegeben, aber das Dateisystem hat nichts davon getrimmt</translation>
    </message>
    <message>
        <source>The erase freed %1 on %2, which were trimmed, so that the device may erase them</source>
        <translation>Das Löschen hat %1 auf %2 freigegeben; sie wurden getrimmt, damit das Gerät sie löschen kann</translation>
    </message>
    <message>
        <source>The erase freed %1 on %2, of which the file system trimmed %3, so that the device may erase them</source>
        <translation>Das Löschen hat %1 auf %2 freigegeben, davon hat das Dateisystem %3 getrimmt, damit das Gerät sie löschen kann</translation>
    </message>
    <message>
        <source>the file system also trimmed %1 of free space around them, which the erase had not freed</source>
        <translation>das Dateisystem hat außerdem %1 freien Speicherplatz um sie herum getrimmt, den das Löschen nicht freigegeben hatte</translation>
    </message>
    <message>
        <source>%1 had written the overwrite to new blocks, and those are the blocks freed: the blocks that held the erased data were not reached</source>
        <translation>%1 hatte das Überschreiben in neue Blöcke geschrieben, und diese wurden freigegeben: die Blöcke mit den gelöschten Daten wurden nicht erreicht</translation>
    </message>
    <message>
        <source>its file system</source>
        <translation>seinem Dateisystem</translation>
    </message>
    <message>
        <source>the file system</source>
        <translation>das Dateisystem</translation>
    </message>
    <message>
        <source>a whole device erased has no free space to trim</source>
        <translation>ein ganz gelöschtes Gerät hat keinen freien Speicherplatz zum Trimmen</translation>
    </message>
    <message>
        <source>the file system was not found, so nothing was trimmed</source>
        <translation>das Dateisystem wurde nicht gefunden, daher wurde nichts getrimmt</translation>
    </message>
    <message>
        <source>no device under %1 can discard: nothing to trim</source>
        <translation>kein Gerät unter %1 kann Blöcke verwerfen: nichts zu trimmen</translation>
    </message>
    <message>
        <source>the free space of %1 was trimmed (%2 bytes)</source>
        <translation>der freie Speicherplatz von %1 wurde getrimmt (%2 Bytes)</translation>
    </message>
    <message>
        <source>trimming the free space of %1 needs root</source>
        <translation>das Trimmen des freien Speicherplatzes von %1 erfordert Root-Rechte</translation>
    </message>
    <message>
        <source>the free space of %1 could not be trimmed: %2</source>
        <translation>der freie Speicherplatz von %1 konnte nicht getrimmt werden: %2</translation>
    </message>
    <message>
        <source>the step that clears deleted names was switched off</source>
        <translation>der Schritt, der gelöschte Namen beseitigt, war ausgeschaltet</translation>
    </message>
    <message>
        <source>ext4 keeps deleted names in its journal and in the freed blocks of removed folders until the journal is checkpointed, which needs root</source>
        <translation>ext4 behält gelöschte Namen in seinem Journal und in den freigegebenen Blöcken entfernter Ordner, bis das Journal zurückgeschrieben wird (Checkpoint), was Root-Rechte erfordert</translation>
    </message>
    <message>
        <source>ext4 keeps deleted names in its journal and in the freed blocks of removed folders, and this kernel cannot checkpoint the journal</source>
        <translation>ext4 behält gelöschte Namen in seinem Journal und in den freigegebenen Blöcken entfernter Ordner, und dieser Kernel kann das Journal nicht zurückschreiben (Checkpoint)</translation>
    </message>
    <message>
        <source>XFS keeps deleted names in its log until newer changes overwrite it, and the erase cannot clear the log</source>
        <translation>XFS behält gelöschte Namen in seinem Log, bis neuere Änderungen es überschreiben, und das Löschen kann das Log nicht leeren</translation>
    </message>
    <message>
        <source>btrfs copies every changed folder block elsewhere and keeps the old copies, which the erase cannot reach</source>
        <translation>btrfs kopiert jeden geänderten Ordnerblock an eine andere Stelle und behält die alten Kopien, die das Löschen nicht erreicht</translation>
    </message>
    <message>
        <source>this file system may keep deleted names in its journal or freed blocks, which the erase cannot reach</source>
        <translation>dieses Dateisystem kann gelöschte Namen in seinem Journal oder in freigegebenen Blöcken behalten, die das Löschen nicht erreicht</translation>
    </message>
    <message>
        <source>ext4 keeps older copies of the inode and of its attribute block in its journal until the journal is checkpointed, which needs root</source>
        <translation>ext4 behält ältere Kopien des Inodes und seines Attributblocks in seinem Journal, bis das Journal zurückgeschrieben wird (Checkpoint), was Root-Rechte erfordert</translation>
    </message>
    <message>
        <source>ext4 keeps older copies of the inode and of its attribute block in its journal, and this kernel cannot checkpoint it</source>
        <translation>ext4 behält ältere Kopien des Inodes und seines Attributblocks in seinem Journal, und dieser Kernel kann es nicht zurückschreiben (Checkpoint)</translation>
    </message>
    <message>
        <source>whether this ext4 keeps large values in inodes of their own (ea_inode) could not be read from its superblock: %1</source>
        <translation>ob dieses ext4 große Werte in eigenen Inodes ablegt (ea_inode), ließ sich aus seinem Superblock nicht lesen: %1</translation>
    </message>
    <message>
        <source>this ext4 keeps large values in inodes of their own (ea_inode): a new value gets a new inode, and the blocks of the old one keep the old value</source>
        <translation>dieses ext4 legt große Werte in eigenen Inodes ab (ea_inode): ein neuer Wert erhält einen neuen Inode, und die Blöcke des alten behalten den alten Wert</translation>
    </message>
    <message>
        <source>XFS writes a replaced value anew and logs it: the old value stays in its log and in the blocks it freed</source>
        <translation>XFS schreibt einen ersetzten Wert neu und protokolliert ihn: der alte Wert bleibt in seinem Log und in den freigegebenen Blöcken</translation>
    </message>
    <message>
        <source>btrfs writes every changed metadata block to a new place: the old value stays in the block it left</source>
        <translation>btrfs schreibt jeden geänderten Metadatenblock an eine neue Stelle: der alte Wert bleibt im verlassenen Block</translation>
    </message>
    <message>
        <source>%1 may keep a replaced value elsewhere than the old one, which Vantor cannot check</source>
        <translation>%1 kann einen ersetzten Wert an anderer Stelle als den alten ablegen, was Vantor nicht prüfen kann</translation>
    </message>
    <message>
        <source>Vantor does not know how this file system keeps attribute values</source>
        <translation>Vantor weiß nicht, wie dieses Dateisystem Attributwerte ablegt</translation>
    </message>
    <message>
        <source>%1 belongs to the kernel (a security label or an ACL), which checks such values: it is not overwritten, and its value stays where the file system kept it</source>
        <translation>%1 gehört dem Kernel (eine Sicherheitskennzeichnung oder eine ACL), der solche Werte prüft: es wird nicht überschrieben, und sein Wert bleibt, wo das Dateisystem ihn abgelegt hat</translation>
    </message>
    <message>
        <source>%1 belong to the kernel (security labels, ACLs), which checks such values: they are not overwritten, and their values stay where the file system kept them</source>
        <translation>%1 gehören dem Kernel (Sicherheitskennzeichnungen, ACLs), der solche Werte prüft: sie werden nicht überschrieben, und ihre Werte bleiben, wo das Dateisystem sie abgelegt hat</translation>
    </message>
    <message>
        <source>ext4&apos;s journal could not be checkpointed (%1): the old values may stay at home and in the journal</source>
        <translation>das Journal von ext4 konnte nicht zurückgeschrieben werden (%1): die alten Werte können an ihrem Platz und im Journal bleiben</translation>
    </message>
    <message>
        <source>copies may remain</source>
        <translation>Kopien können erhalten bleiben</translation>
    </message>
    <message>
        <source>not reachable</source>
        <translation>nicht erreichbar</translation>
    </message>
    <message>
        <source>the storage of %1 could not be checked: %2</source>
        <translation>der Speicher von %1 konnte nicht geprüft werden: %2</translation>
    </message>
    <message>
        <source>the storage could not be checked: %1</source>
        <translation>der Speicher konnte nicht geprüft werden: %1</translation>
    </message>
    <message>
        <source>its blocks are shared with another file or a snapshot (reflink, dedupe): the overwrite gets new blocks and the shared ones keep the data</source>
        <translation>ihre Blöcke werden mit einer anderen Datei oder einem Snapshot geteilt (Reflink, Deduplizierung): das Überschreiben erhält neue Blöcke, und die geteilten behalten die Daten</translation>
    </message>
    <message>
        <source>its extents are compressed or encoded: the overwrite is stored elsewhere</source>
        <translation>ihre Extents sind komprimiert oder kodiert: das Überschreiben wird an anderer Stelle abgelegt</translation>
    </message>
    <message>
        <source>the file is marked for compression: the overwrite is stored elsewhere</source>
        <translation>die Datei ist zur Komprimierung markiert: das Überschreiben wird an anderer Stelle abgelegt</translation>
    </message>
    <message>
        <source>its data is kept inline among the file system&apos;s metadata</source>
        <translation>ihre Daten liegen eingebettet in den Metadaten des Dateisystems</translation>
    </message>
    <message>
        <source>the file&apos;s own data-journalling flag is set (chattr +j): its data passes through the journal, where older copies may stay</source>
        <translation>das eigene Datenjournal-Kennzeichen der Datei ist gesetzt (chattr +j): ihre Daten laufen durch das Journal, wo ältere Kopien bleiben können</translation>
    </message>
    <message>
        <source>the file system encrypts this file&apos;s contents (fscrypt)</source>
        <translation>das Dateisystem verschlüsselt den Inhalt dieser Datei (fscrypt)</translation>
    </message>
    <message>
        <source>a whole block device is overwritten in place</source>
        <translation>ein ganzes Blockgerät wird an Ort und Stelle überschrieben</translation>
    </message>
    <message>
        <source>Vantor does not know how %1 keeps file data</source>
        <translation>Vantor weiß nicht, wie %1 Dateidaten ablegt</translation>
    </message>
    <message>
        <source>%1 overwrites file data in place</source>
        <translation>%1 überschreibt Dateidaten an Ort und Stelle</translation>
    </message>
    <message>
        <source>%1 keeps files in memory and overwrites them there</source>
        <translation>%1 hält Dateien im Arbeitsspeicher und überschreibt sie dort</translation>
    </message>
    <message>
        <source>%1 is copy-on-write: an overwrite goes to new blocks and the old ones keep the data until they are reused</source>
        <translation>%1 arbeitet mit Copy-on-Write: ein Überschreiben geht in neue Blöcke, und die alten behalten die Daten, bis sie wiederverwendet werden</translation>
    </message>
    <message>
        <source>%1 is log-structured: every write goes to a new place and the old blocks keep the data until they are cleaned</source>
        <translation>%1 ist log-strukturiert: jeder Schreibvorgang geht an eine neue Stelle, und die alten Blöcke behalten die Daten, bis sie bereinigt werden</translation>
    </message>
    <message>
        <source>overlayfs copies a file of a lower layer up when it is written: the lower layer keeps the original</source>
        <translation>overlayfs kopiert eine Datei einer unteren Schicht beim Schreiben nach oben: die untere Schicht behält das Original</translation>
    </message>
    <message>
        <source>%1 is a network file system: how the server keeps the data cannot be seen from here</source>
        <translation>%1 ist ein Netzwerkdateisystem: wie der Server die Daten ablegt, ist von hier nicht zu sehen</translation>
    </message>
    <message>
        <source>%1 is a FUSE file system: its backing store is unknown</source>
        <translation>%1 ist ein FUSE-Dateisystem: sein Hintergrundspeicher ist unbekannt</translation>
    </message>
    <message>
        <source>%1 is mounted with data=journal: file data is written to the journal first, and older copies may stay there</source>
        <translation>%1 ist mit data=journal eingehängt: Dateidaten werden zuerst ins Journal geschrieben, und ältere Kopien können dort bleiben</translation>
    </message>
    <message>
        <source>the devices under it could not be read (%1): whether they keep older copies is not known</source>
        <translation>die Geräte darunter ließen sich nicht lesen (%1): ob sie ältere Kopien behalten, ist nicht bekannt</translation>
    </message>
    <message>
        <source>the device under it was not found: whether it keeps older copies is not known</source>
        <translation>das Gerät darunter wurde nicht gefunden: ob es ältere Kopien behält, ist nicht bekannt</translation>
    </message>
    <message>
        <source>its mount options could not be read: whether file data goes through the journal is not known</source>
        <translation>seine Einhängeoptionen ließen sich nicht lesen: ob Dateidaten durch das Journal gehen, ist nicht bekannt</translation>
    </message>
    <message>
        <source>%1 is one loop device too many deep to follow</source>
        <translation>%1 ist ein Loop-Gerät zu tief, um ihm zu folgen</translation>
    </message>
    <message>
        <source>%1 is backed by %2, where %3</source>
        <translation>%1 liegt über %2, wo gilt: %3</translation>
    </message>
    <message>
        <source>%1 is not rotational (SSD or flash)</source>
        <translation>%1 ist kein rotierender Datenträger (SSD oder Flash)</translation>
    </message>
    <message>
        <source>%1 can discard blocks (flash or thin provisioning)</source>
        <translation>%1 kann Blöcke verwerfen (Flash oder Thin Provisioning)</translation>
    </message>
    <message>
        <source>%1 is removable (sticks and cards are flash)</source>
        <translation>%1 ist wechselbar (Sticks und Karten sind Flash)</translation>
    </message>
    <message>
        <source>%1: the device may keep older copies of the data (in spare blocks the overwrite cannot reach) unless the drive&apos;s own firmware erase is used</source>
        <translation>%1: das Gerät kann ältere Kopien der Daten behalten (in Ersatzblöcken, die das Überschreiben nicht erreicht), außer das Laufwerk wird mit seiner eigenen Firmware gelöscht</translation>
    </message>
    <message>
        <source>%1: the device may keep older copies of the data</source>
        <translation>%1: das Gerät kann ältere Kopien der Daten behalten</translation>
    </message>
    <message>
        <source>whether it has one is not known: sysfs does not know the device</source>
        <translation>ob es eine hat, ist nicht bekannt: sysfs kennt das Gerät nicht</translation>
    </message>
    <message>
        <source>whether it has one is not known: %1</source>
        <translation>ob es eine hat, ist nicht bekannt: %1</translation>
    </message>
    <message>
        <source>the kernel shows: %1</source>
        <translation>der Kernel zeigt: %1</translation>
    </message>
    <message>
        <source>a virtual device has no firmware of its own to erase it</source>
        <translation>ein virtuelles Gerät hat keine eigene Firmware, die es löschen könnte</translation>
    </message>
    <message>
        <source>the kernel does not show which sanitize or format operations the NVMe drive supports; only the drive&apos;s identify data says it</source>
        <translation>der Kernel zeigt nicht, welche Sanitize- oder Format-Operationen das NVMe-Laufwerk unterstützt; nur die Identify-Daten des Laufwerks sagen es</translation>
    </message>
    <message>
        <source>the kernel does not show whether the drive supports an ATA security erase or a SCSI sanitize; only the drive&apos;s identify data says it</source>
        <translation>der Kernel zeigt nicht, ob das Laufwerk ein ATA Security Erase oder ein SCSI Sanitize unterstützt; nur die Identify-Daten des Laufwerks sagen es</translation>
    </message>
    <message>
        <source>it lies on dm-crypt (%1): the device holds only ciphertext</source>
        <translation>es liegt auf dm-crypt (%1): das Gerät enthält nur Geheimtext</translation>
    </message>
    <message>
        <source>swap is in use on the same storage (%1): pages of the file may have been written there</source>
        <translation>auf demselben Speicher ist Auslagerungsspeicher in Benutzung (%1): Seiten der Datei können dorthin geschrieben worden sein</translation>
    </message>
    <message>
        <source>%1 of %2 erased</source>
        <translation>%1 von %2 gelöscht</translation>
    </message>
    <message>
        <source>%1 of %2 overwritten</source>
        <translation>%1 von %2 überschrieben</translation>
    </message>
    <message>
        <source>%1 of %2 segment overwritten</source>
        <translation>%1 von %2 Abschnitt überschrieben</translation>
    </message>
    <message>
        <source>%1 of %2 segments overwritten</source>
        <translation>%1 von %2 Abschnitten überschrieben</translation>
    </message>
    <message>
        <source>%1 erased</source>
        <translation>%1 gelöscht</translation>
    </message>
    <message>
        <source>%1 overwritten</source>
        <translation>%1 überschrieben</translation>
    </message>
    <message>
        <source>%1 not found</source>
        <translation>%1 nicht gefunden</translation>
    </message>
    <message>
        <source>%1 failed</source>
        <translation>%1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 interrupted</source>
        <translation>%1 unterbrochen</translation>
    </message>
    <message>
        <source>%1 not started</source>
        <translation>%1 nicht begonnen</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>ext4 keeps deleted names in its journal and in the freed blocks of removed folders until the journal is checkpointed, which needs root, and %1</source>
        <translation>ext4 behält gelöschte Namen in seinem Journal und in den freigegebenen Blöcken entfernter Ordner, bis das Journal zurückgeschrieben wird, was Root-Rechte braucht, und %1</translation>
    </message>
    <message>
        <source>ext4 keeps older copies of the inode and of its attribute block in its journal until the journal is checkpointed, which needs root, and %1</source>
        <translation>ext4 behält ältere Kopien des Inodes und seines Attributblocks in seinem Journal, bis das Journal zurückgeschrieben wird, was Root-Rechte braucht, und %1</translation>
    </message>
    <message>
        <source>erasing a drive needs root, and %1</source>
        <translation>das Löschen eines Laufwerks braucht Root-Rechte, und %1</translation>
    </message>
    <message>
        <source>the administrator&apos;s consent was not given</source>
        <translation>die Zustimmung eines Administrators wurde nicht erteilt</translation>
    </message>
    <message>
        <source>the request for the administrator&apos;s consent was dismissed</source>
        <translation>die Bitte um die Zustimmung eines Administrators wurde abgebrochen</translation>
    </message>
    <message>
        <source>no administrator&apos;s consent came within ten minutes</source>
        <translation>binnen zehn Minuten kam keine Zustimmung eines Administrators</translation>
    </message>
    <message>
        <source>pkexec is not installed, so an administrator&apos;s consent cannot be asked for</source>
        <translation>pkexec ist nicht installiert, daher kann nicht um die Zustimmung eines Administrators gebeten werden</translation>
    </message>
    <message>
        <source>Vantor&apos;s privileged helper is not installed (%1)</source>
        <translation>der privilegierte Helfer von Vantor ist nicht installiert (%1)</translation>
    </message>
    <message>
        <source>the privileged helper did not start (exit status %1)</source>
        <translation>der privilegierte Helfer ist nicht gestartet (Exit-Status %1)</translation>
    </message>
    <message>
        <source>the privileged helper did not start (exit status %1): %2</source>
        <translation>der privilegierte Helfer ist nicht gestartet (Exit-Status %1): %2</translation>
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
    <message>
        <source>Only an administrator may erase a drive: Vantor asks for an administrator&apos;s password after you confirm the erase.</source>
        <translation>Nur ein Administrator darf ein Laufwerk löschen: Vantor fragt nach dem Passwort eines Administrators, nachdem Sie das Löschen bestätigt haben.</translation>
    </message>
    <message>
        <source>Instead of passes: the drive&apos;s own erase (sanitize or secure format), read back whole</source>
        <translation>Statt Durchgängen: das eigene Löschen des Laufwerks (Sanitize oder sicheres Formatieren), ganz zurückgelesen</translation>
    </message>
    <message>
        <source>its own erase, chosen from what the drive reports once an administrator has consented</source>
        <translation>sein eigenes Löschen, gewählt nach den Angaben des Laufwerks, sobald ein Administrator zugestimmt hat</translation>
    </message>
    <message>
        <source>Vantor will ask for an administrator&apos;s password before it starts.</source>
        <translation>Vantor fragt vor dem Beginn nach dem Passwort eines Administrators.</translation>
    </message>
    <message>
        <source>waiting for an administrator&apos;s consent</source>
        <translation>wartet auf die Zustimmung eines Administrators</translation>
    </message>
    <message>
        <source>the drive erases itself</source>
        <translation>das Laufwerk löscht sich selbst</translation>
    </message>
    <message>
        <source>not erased: %1</source>
        <translation>nicht gelöscht: %1</translation>
    </message>
    <message>
        <source>No drive was erased: %1.</source>
        <translation>Kein Laufwerk wurde gelöscht: %1.</translation>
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
    <message>
        <source>Organisation</source>
        <translation>Organisation</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>Bearbeiter</translation>
    </message>
    <message>
        <source>Customer or case</source>
        <translation>Kunde oder Vorgang</translation>
    </message>
    <message>
        <source>Asset tag</source>
        <translation>Inventarnummer</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Operator&apos;s title</source>
        <translation>Funktion des Bearbeiters</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Phone or contact</source>
        <translation>Telefon oder Kontakt</translation>
    </message>
    <message>
        <source>Media source</source>
        <translation>Herkunft des Datenträgers</translation>
    </message>
    <message>
        <source>Classification</source>
        <translation>Einstufung</translation>
    </message>
    <message>
        <source>Classification after</source>
        <translation>Einstufung danach</translation>
    </message>
    <message>
        <source>Data backed up</source>
        <translation>Daten gesichert</translation>
    </message>
    <message>
        <source>Backup location</source>
        <translation>Ort der Sicherung</translation>
    </message>
    <message>
        <source>Destination</source>
        <translation>Verbleib</translation>
    </message>
    <message>
        <source>Validator</source>
        <translation>Prüfer</translation>
    </message>
    <message>
        <source>Validator&apos;s title</source>
        <translation>Funktion des Prüfers</translation>
    </message>
    <message>
        <source>Validator&apos;s organisation</source>
        <translation>Organisation des Prüfers</translation>
    </message>
    <message>
        <source>Validator&apos;s location</source>
        <translation>Ort des Prüfers</translation>
    </message>
    <message>
        <source>Validator&apos;s phone or contact</source>
        <translation>Telefon oder Kontakt des Prüfers</translation>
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
