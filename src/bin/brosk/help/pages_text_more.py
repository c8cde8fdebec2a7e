"""The help pages' texts in German, French, Italian, Spanish and Polish (see pages_text.py)."""

DE = {
    "help": "Hilfe",
    "subtitle": "ZIP-Archivierer mit Kalyna-Verschlüsselung für den Linux-Desktop",
    "contents": "Inhalt",
    "figures": {
        "home": "Der Startbildschirm: Installationsstand, die beiden Einstellungen und die Schaltfläche „Installieren“.",
        "add-form": "Das Formular „Zum Archiv hinzufügen“.",
        "add-form-aes": "Das Formular mit eingeschalteter Verschlüsselung und der Methode „ZIP mit Passwort“.",
        "new-password": "Ein neues Passwort für einen .klna-Container wählen.",
        "progress": "Der Fortschritt beim Archivieren.",
        "summary": "Die Zusammenfassung eines fertigen Auftrags.",
        "wrong-password": "Ein falsches Passwort: Die Frage wird erneut gestellt.",
        "extracted": "Ein neben sich selbst entpacktes Archiv.",
    },
    "sections": {
        "what": ("Was BROSK ist", """
<p>BROSK packt Dateien und Ordner in ZIP-Archive, entpackt die gängigen Archivformate und verschlüsselt
Archive mit der ukrainischen Blockchiffre Kalyna (DSTU 7624:2014). Es arbeitet aus dem Kontextmenü des
Dateimanagers: Dateien auswählen, rechts klicken, BROSK und den gewünschten Befehl wählen. Ein kleines
Fenster zeigt Fortschritt und Ergebnis und schließt sich, wenn Sie fertig sind.</p>
<p>BROSK zeigt keine Archivinhalte an, ändert Archive nicht an Ort und Stelle und überschreibt nie eine
vorhandene Datei: Jedes Ergebnis erhält einen freien Namen neben dem Original.</p>"""),
        "install": ("Installieren, aktualisieren und deinstallieren", """
<h3>Normale Installation</h3>
<p>Starten Sie <code>brosk</code> ohne Argumente (oder <code>brosk setup</code>) und drücken Sie
<b>Installieren</b>. Das Programm kopiert sich und seine Dateimanager-Erweiterung nach
<code>~/.local/share/BROSK</code> und fügt den Eintrag BROSK zum Kontextmenü von GNOME Files hinzu.
Administratorrechte sind nicht nötig; die Installation gilt nur für Ihren Benutzer.</p>
<h3>Verteilung auf viele Rechner</h3>
<p><code>brosk --install /S</code> installiert ohne Fenster und meldet nur über den Exit-Code (0 Erfolg, 1
Fehler). Eine als Systempaket installierte Kopie wird erkannt und der Paketverwaltung überlassen.</p>
<h3>Aktualisieren</h3>
<p>Starten Sie die neue Version und drücken Sie <b>Neu installieren</b> (oder erneut
<code>--install /S</code>). Benutzte Dateien werden beiseitegelegt und ersetzt; Ihre Einstellungen
bleiben.</p>
<h3>Deinstallieren</h3>
<p>Drücken Sie <b>Deinstallieren</b> auf dem Startbildschirm und bestätigen Sie, oder führen Sie
<code>brosk --uninstall /S</code> aus. Menüeintrag und installierte Dateien werden entfernt; Ihre Archive
bleiben, wo sie sind.</p>
<h3>Sprache und Design</h3>
<p>Die Liste <b>Sprache</b> schaltet alle Texte sofort um; <b>Design</b> wählt hell, dunkel oder wie das
System. Beide Einstellungen bleiben für den nächsten Start erhalten.</p>"""),
        "context-menu": ("Das Kontextmenü", """
<p>Klicken Sie nach der Installation in GNOME Files mit der rechten Maustaste auf Dateien oder Ordner und
öffnen Sie den Eintrag BROSK. Er bietet <b>Zum Archiv hinzufügen…</b>, <b>Archivieren</b>,
<b>Verschlüsseln + archivieren</b> für jede Auswahl sowie <b>Entpacken</b> oder <b>Entschlüsseln +
entpacken</b> für Archive, in der in BROSK gewählten Sprache.</p>
<p class="note">Der Eintrag erscheint im klassischen Kontextmenü des Dateimanagers; ein eigenes kompaktes
Menü gibt es unter Linux nicht.</p>"""),
        "add": ("Zum Archiv hinzufügen (mit Teilen)", """
<p><b>Zum Archiv hinzufügen…</b> öffnet ein Formular, bevor etwas geschrieben wird:</p>
<ul>
<li><b>Archivname</b>: aus der Auswahl vorgeschlagen; die Endung (.zip oder .klna) kommt von selbst
dazu. Zeichen, die Dateinamen nicht enthalten dürfen, werden unter dem Feld gemeldet.</li>
<li><b>Teilgröße</b>: eine einzige Datei, eine Vorgabe (100 MB, 700 MB CD, 4 GB FAT32-Stick, 4,7 GB DVD,
25 GB Blu-ray) oder eine eigene Größe in MB oder GB (mindestens 1 MB). Teile heißen
<code>name.zip.001</code>, <code>name.zip.002</code> und so weiter.</li>
<li><b>Archiv verschlüsseln</b> mit <b>Kalyna</b> (ein .klna-Container) oder <b>ZIP mit Passwort</b>
(AES-256), und das Passwort zweimal eingegeben.</li>
</ul>
<p><b>Erstellen</b> (oder Enter) startet, sobald das Formular vollständig ist; <b>Abbrechen</b> oder Escape
schließt es.</p>"""),
        "archive": ("Archivieren", """
<p><b>Archivieren</b> packt die Auswahl sofort in ein normales ZIP-Archiv neben dem ersten ausgewählten
Element, benannt nach ihm (eine Datei ohne Endung, ein Ordner mit seinem Namen, mehrere Elemente nach
ihrem Ordner). Gleichnamige Elemente erhalten im Archiv „ (2)“, „ (3)“. Das Archiv öffnet sich in jedem
ZIP-Programm.</p>"""),
        "extract": ("Entpacken", """
<p><b>Entpacken</b> verarbeitet ZIP, 7z, RAR, TAR (auch .tar.gz, .tar.bz2, .tar.xz, .tar.zst, .tar.lz4),
einzelne komprimierte Dateien (gz, bz2, xz, zst, lz4), CAB, LZH, ISO und ARJ sowie nummerierte Teile
(<code>.001</code>, <code>.002</code>, …; einen beliebigen Teil auswählen). Ein Archiv mit einem einzigen
Element legt es neben das Archiv; eines mit mehreren Elementen erhält einen Ordner mit dem Archivnamen.</p>
<p>Ein verschlüsseltes Archiv wird zuerst ohne Passwort versucht; BROSK fragt nur, wenn eines nötig ist,
und nach einem falschen erneut. <b>Überspringen</b> lässt dieses Archiv aus und macht mit dem nächsten
weiter.</p>"""),
        "encrypt": ("Verschlüsseln + archivieren (mit Passwort)", """
<p><b>Verschlüsseln + archivieren</b> fragt zweimal nach einem neuen Passwort und packt die Auswahl dann in
einen <code>.klna</code>-Container: Der ganze ZIP-Strom samt Dateinamen wird mit Kalyna-256 in einem
authentifizierten Modus verschlüsselt, der Schlüssel mit Argon2id (256 MiB Speicher, 3 Durchläufe) aus
dem Passwort abgeleitet, was Raten langsam macht.</p>
<p class="note">Ein vergessenes Passwort lässt sich nicht wiederherstellen: Ohne es lässt sich das Archiv
nicht öffnen.</p>"""),
        "decrypt": ("Entschlüsseln + entpacken", """
<p><b>Entschlüsseln + entpacken</b> fragt nach dem Passwort eines .klna-Containers, prüft es und entpackt
den Inhalt neben den Container. Öffnen Sie mehrere Container auf einmal, wird das Passwort des vorigen
zuerst am nächsten versucht. Ein falsches Passwort meldet der Passwortbildschirm; geben Sie es erneut ein
oder überspringen Sie den Container.</p>"""),
        "results": ("Wohin die Ergebnisse gehen", """
<p>Alles wird neben das erste ausgewählte Element geschrieben, zuerst unter einem vorläufigen Namen
(<code>~brosk-…</code>), und erst fertig auf den endgültigen Namen umbenannt. Ein belegter Name erhält
„ (2)“, „ (3)“ und so weiter: Nichts wird je überschrieben. Nach einem Fehler oder Abbruch bleibt nichts
zurück. Die Zusammenfassung listet jedes Ergebnis; <b>Im Ordner anzeigen</b> öffnet den Dateimanager beim
ersten.</p>"""),
        "progress": ("Fortschritt und Abbrechen", """
<p>Während ein Auftrag läuft, zeigt das Fenster die Phase, den aktuellen Eintrag, einen Fortschrittsbalken,
die erledigte Menge, die Geschwindigkeit und die Restzeit. <b>Abbrechen</b> (oder Escape) hält den Auftrag
am nächsten sicheren Punkt an und entfernt, was er geschrieben hatte; das Schließen des Fensters tut
dasselbe.</p>"""),
        "compatibility": ("Kompatibilität", """
<ul>
<li>ZIP-Archive von BROSK folgen dem üblichen ZIP-Format (ZIP64 für große Archive) und öffnen sich in
jedem ZIP-Programm; Dateinamen werden in UTF-8 gespeichert.</li>
<li>ZIP mit Passwort nutzt WinZip-kompatibles AES-256: Es öffnet sich in 7-Zip, WinRAR und WinZip, nicht
in der Archivansicht des Dateimanagers; Dateinamen sind ohne Passwort sichtbar.</li>
<li>.klna-Container öffnet BROSK.</li>
</ul>"""),
        "security": ("Sicherheit", """
<ul>
<li>Passwörter werden nie gespeichert, protokolliert oder angezeigt; ihr Speicher wird überschrieben,
sobald sie nicht mehr gebraucht werden.</li>
<li>Einträge, die außerhalb des Zielordners landen würden (absolute Pfade, „..“, Links nach außen),
werden abgewiesen.</li>
<li>Entpackte Dateien behalten die Download-Markierung ihres Archivs, wo das System sie unterstützt.</li>
<li>Ein .klna-Container wird als Ganzes geprüft: Ein geändertes Byte lässt das Öffnen scheitern, statt
veränderte Daten zu liefern.</li>
</ul>"""),
        "admins": ("Für Administratoren und Skripte", """
<p>Dieselben Aufträge laufen aus einem Terminal oder Skript:</p>
<ul>
<li><code>brosk pack DATEI…</code>, <code>brosk pack-enc DATEI…</code>, <code>brosk unpack ARCHIV…</code>,
<code>brosk add DATEI…</code>; <code>--list DATEI</code> liest weitere Pfade aus einer UTF-8-Liste.</li>
<li><code>brosk --install /S</code> und <code>brosk --uninstall /S</code> (oder <code>--quiet</code>)
laufen ohne Fenster; Exit-Code 0 bei Erfolg, 1 bei Fehler.</li>
<li>Die Einstellungen <code>Language</code> (uk, en, de, fr, it, es, pl) und <code>Theme</code> (system,
light, dark) liegen in BROSKs eigenem Einstellungsspeicher in Ihrem Konfigurationsordner.</li>
</ul>"""),
        "faq": ("Häufige Fragen", """
<h3>Der Eintrag BROSK fehlt im Menü.</h3>
<p>Starten Sie BROSK, drücken Sie <b>Neu installieren</b> und starten Sie den Dateimanager neu
(<code>nautilus -q</code>).</p>
<h3>Kann ich eine .klna-Datei ohne BROSK öffnen?</h3>
<p>Kein anderes Programm liest sie. Nutzen Sie ZIP mit Passwort, wenn der Empfänger BROSK nicht hat.</p>
<h3>Warum ist mein verschlüsseltes Archiv nicht kleiner?</h3>
<p>Bereits komprimierte Dateien (Fotos, Videos, Archive) werden kaum kleiner.</p>"""),
        "licences": ("Lizenzen der Algorithmen und Bibliotheken", """
<p>Kalyna (DSTU 7624:2014) und Argon2id (RFC 9106) sind veröffentlichte Algorithmen, die BROSK selbst
umsetzt. DEFLATE und die übrigen Codecs stammen aus den Systembibliotheken zlib, bzip2, xz, zstd, lz4,
Brotli und ISA-L; das Fenster nutzt Dear ImGui, GLFW und SDL2; Schriften sind Open Sans, DejaVu und Font
Awesome. Jede behält ihre eigene Lizenz, wie sie mit den Paketen Ihres Systems geliefert wird.</p>"""),
        "about": ("Über", """
<p>BROSK 1.9.0, ein ZIP-Archivierer mit Kalyna-Verschlüsselung. Entwicklung: Tarvel ·
<a href="https://tarvel.example/brosk">tarvel.example</a> ·
<a href="mailto:brosk@tarvel.example">brosk@tarvel.example</a>.</p>"""),
    },
}

FR = {
    "help": "Aide",
    "subtitle": "Archiveur ZIP avec chiffrement Kalyna pour le bureau Linux",
    "contents": "Sommaire",
    "figures": {
        "home": "L'écran d'accueil : état de l'installation, les deux réglages et le bouton « Installer ».",
        "add-form": "Le formulaire « Ajouter à l'archive ».",
        "add-form-aes": "Le formulaire avec le chiffrement activé et la méthode « ZIP avec mot de passe ».",
        "new-password": "Choix d'un nouveau mot de passe pour un conteneur .klna.",
        "progress": "L'écran de progression pendant l'archivage.",
        "summary": "Le résumé d'une tâche terminée.",
        "wrong-password": "Un mot de passe erroné : la question est reposée.",
        "extracted": "Une archive extraite à côté d'elle-même.",
    },
    "sections": {
        "what": ("Qu'est-ce que BROSK", """
<p>BROSK compresse fichiers et dossiers en archives ZIP, extrait les formats d'archive courants et chiffre
les archives avec le chiffrement par blocs ukrainien Kalyna (DSTU 7624:2014). Il s'utilise depuis le menu
contextuel du gestionnaire de fichiers : sélectionnez des fichiers, clic droit, BROSK puis la commande
voulue. Une petite fenêtre montre la progression et le résultat et se ferme quand vous avez fini.</p>
<p>BROSK ne parcourt pas les archives, ne les modifie pas sur place et n'écrase jamais un fichier
existant : chaque résultat reçoit un nom libre à côté de l'original.</p>"""),
        "install": ("Installer, mettre à jour et désinstaller", """
<h3>Installation standard</h3>
<p>Lancez <code>brosk</code> sans argument (ou <code>brosk setup</code>) et appuyez sur <b>Installer</b>.
Le programme se copie avec son extension de gestionnaire de fichiers dans
<code>~/.local/share/BROSK</code> et ajoute l'entrée BROSK au menu contextuel de GNOME Files. Aucun droit
d'administrateur n'est nécessaire ; l'installation ne concerne que votre utilisateur.</p>
<h3>Déploiement sur de nombreux ordinateurs</h3>
<p><code>brosk --install /S</code> installe sans fenêtre et ne répond que par son code de sortie (0 succès,
1 échec). Une copie installée comme paquet système est détectée et laissée au gestionnaire de
paquets.</p>
<h3>Mise à jour</h3>
<p>Lancez la nouvelle version et appuyez sur <b>Réinstaller</b> (ou relancez <code>--install /S</code>).
Les fichiers en cours d'utilisation sont mis de côté et remplacés ; vos réglages restent.</p>
<h3>Désinstallation</h3>
<p>Appuyez sur <b>Désinstaller</b> dans l'écran d'accueil et confirmez, ou lancez
<code>brosk --uninstall /S</code>. L'entrée du menu et les fichiers installés sont retirés ; vos archives
restent où elles sont.</p>
<h3>Langue et thème</h3>
<p>La liste <b>Langue</b> change tous les textes aussitôt ; <b>Thème</b> choisit clair, sombre ou comme le
système. Les deux choix sont conservés pour le prochain démarrage.</p>"""),
        "context-menu": ("Le menu contextuel", """
<p>Après l'installation, faites un clic droit sur des fichiers ou dossiers dans GNOME Files et ouvrez
l'entrée BROSK. Elle propose <b>Ajouter à l'archive…</b>, <b>Archiver</b>, <b>Chiffrer + archiver</b> pour
toute sélection, et <b>Extraire</b> ou <b>Déchiffrer + extraire</b> pour les archives, dans la langue
choisie dans BROSK.</p>
<p class="note">L'entrée apparaît dans le menu contextuel classique du gestionnaire de fichiers ; il n'y a
pas de menu compact distinct sous Linux.</p>"""),
        "add": ("Ajouter à l'archive (avec volumes)", """
<p><b>Ajouter à l'archive…</b> ouvre un formulaire avant toute écriture :</p>
<ul>
<li><b>Nom de l'archive</b> : proposé d'après la sélection ; l'extension (.zip ou .klna) est ajoutée
d'office. Les caractères interdits dans les noms de fichiers sont signalés sous le champ.</li>
<li><b>Taille du volume</b> : un seul fichier, une taille prédéfinie (100 Mo, 700 Mo CD, 4 Go clé FAT32,
4,7 Go DVD, 25 Go Blu-ray) ou votre propre taille en Mo ou Go (au moins 1 Mo). Les volumes s'appellent
<code>nom.zip.001</code>, <code>nom.zip.002</code>, etc.</li>
<li><b>Chiffrer l'archive</b> avec <b>Kalyna</b> (un conteneur .klna) ou <b>ZIP avec mot de passe</b>
(AES-256), et le mot de passe saisi deux fois.</li>
</ul>
<p><b>Créer</b> (ou Entrée) démarre dès que le formulaire est complet ; <b>Annuler</b> ou Échap le
ferme.</p>"""),
        "archive": ("Archiver", """
<p><b>Archiver</b> compresse aussitôt la sélection en une archive ZIP standard à côté du premier élément
sélectionné, nommée d'après lui (un fichier sans son extension, un dossier par son nom, plusieurs éléments
d'après leur dossier). Les éléments de même nom reçoivent « (2) », « (3) » dans l'archive. L'archive
s'ouvre dans tout programme ZIP.</p>"""),
        "extract": ("Extraire", """
<p><b>Extraire</b> traite les archives ZIP, 7z, RAR, TAR (aussi .tar.gz, .tar.bz2, .tar.xz, .tar.zst,
.tar.lz4), les fichiers compressés seuls (gz, bz2, xz, zst, lz4), CAB, LZH, ISO et ARJ, ainsi que les
volumes numérotés (<code>.001</code>, <code>.002</code>, … ; sélectionnez n'importe quel volume). Une
archive d'un seul élément le pose à côté d'elle ; une archive de plusieurs éléments reçoit un dossier à
son nom.</p>
<p>Une archive chiffrée est d'abord essayée sans mot de passe ; BROSK n'en demande un que s'il le faut, et
redemande après un mot de passe erroné. <b>Ignorer</b> laisse cette archive et passe à la suivante.</p>"""),
        "encrypt": ("Chiffrer + archiver (avec le mot de passe)", """
<p><b>Chiffrer + archiver</b> demande deux fois un nouveau mot de passe, puis compresse la sélection dans un
conteneur <code>.klna</code> : tout le flux ZIP, noms de fichiers compris, est chiffré avec Kalyna-256
dans un mode authentifié, et la clé est dérivée du mot de passe par Argon2id (256 Mio de mémoire, 3
passes), ce qui rend les essais lents.</p>
<p class="note">Un mot de passe oublié ne peut pas être récupéré : sans lui, l'archive ne peut pas être
ouverte.</p>"""),
        "decrypt": ("Déchiffrer + extraire", """
<p><b>Déchiffrer + extraire</b> demande le mot de passe d'un conteneur .klna, le vérifie et extrait le
contenu à côté du conteneur. Si vous ouvrez plusieurs conteneurs à la fois, le mot de passe du précédent
est d'abord essayé sur le suivant. Un mot de passe erroné est signalé par l'écran du mot de passe ;
saisissez-le à nouveau ou ignorez le conteneur.</p>"""),
        "results": ("Où vont les résultats", """
<p>Tout est écrit à côté du premier élément sélectionné, d'abord sous un nom temporaire
(<code>~brosk-…</code>), puis renommé seulement une fois terminé. Un nom déjà pris reçoit « (2) »,
« (3) », etc. : rien n'est jamais écrasé. Après une erreur ou une annulation, rien ne reste. Le résumé
liste chaque résultat ; <b>Afficher dans le dossier</b> ouvre le gestionnaire de fichiers sur le
premier.</p>"""),
        "progress": ("Progression et annulation", """
<p>Pendant une tâche, la fenêtre montre l'étape, l'entrée en cours, une barre de progression, la quantité
traitée, la vitesse et le temps restant. <b>Annuler</b> (ou Échap) arrête la tâche au prochain point sûr
et retire ce qu'elle avait écrit ; fermer la fenêtre fait de même.</p>"""),
        "compatibility": ("Compatibilité", """
<ul>
<li>Les archives ZIP de BROSK suivent le format ZIP courant (ZIP64 pour les grandes archives) et s'ouvrent
dans tout programme ZIP ; les noms de fichiers sont enregistrés en UTF-8.</li>
<li>Le ZIP avec mot de passe utilise l'AES-256 compatible WinZip : il s'ouvre dans 7-Zip, WinRAR et
WinZip, pas dans la vue d'archive du gestionnaire de fichiers ; les noms de fichiers restent visibles sans
le mot de passe.</li>
<li>Les conteneurs .klna s'ouvrent avec BROSK.</li>
</ul>"""),
        "security": ("Sécurité", """
<ul>
<li>Les mots de passe ne sont jamais enregistrés, journalisés ni affichés ; leur mémoire est écrasée dès
qu'ils ne servent plus.</li>
<li>Les entrées qui seraient écrites hors du dossier cible (chemins absolus, « .. », liens vers
l'extérieur) sont refusées.</li>
<li>Les fichiers extraits gardent la marque de téléchargement de leur archive là où le système la
prend en charge.</li>
<li>Un conteneur .klna est vérifié en entier : un octet modifié fait échouer l'ouverture au lieu de
livrer des données altérées.</li>
</ul>"""),
        "admins": ("Pour les administrateurs et les scripts", """
<p>Les mêmes tâches se lancent depuis un terminal ou un script :</p>
<ul>
<li><code>brosk pack FICHIER…</code>, <code>brosk pack-enc FICHIER…</code>, <code>brosk unpack
ARCHIVE…</code>, <code>brosk add FICHIER…</code> ; <code>--list FICHIER</code> lit d'autres chemins dans
une liste UTF-8.</li>
<li><code>brosk --install /S</code> et <code>brosk --uninstall /S</code> (ou <code>--quiet</code>)
s'exécutent sans fenêtre ; code de sortie 0 en cas de succès, 1 en cas d'échec.</li>
<li>Les réglages <code>Language</code> (uk, en, de, fr, it, es, pl) et <code>Theme</code> (system, light,
dark) sont conservés dans le magasin de réglages de BROSK, dans votre dossier de configuration.</li>
</ul>"""),
        "faq": ("Questions fréquentes", """
<h3>L'entrée BROSK manque dans le menu.</h3>
<p>Lancez BROSK, appuyez sur <b>Réinstaller</b>, puis redémarrez le gestionnaire de fichiers
(<code>nautilus -q</code>).</p>
<h3>Puis-je ouvrir un fichier .klna sans BROSK ?</h3>
<p>Aucun autre programme ne le lit. Utilisez le ZIP avec mot de passe si le destinataire n'a pas BROSK.</p>
<h3>Pourquoi mon archive chiffrée n'est-elle pas plus petite ?</h3>
<p>Les fichiers déjà compressés (photos, vidéos, archives) ne diminuent presque pas.</p>"""),
        "licences": ("Licences des algorithmes et des bibliothèques", """
<p>Kalyna (DSTU 7624:2014) et Argon2id (RFC 9106) sont des algorithmes publiés, mis en œuvre par BROSK
lui-même. DEFLATE et les autres codecs proviennent des bibliothèques système zlib, bzip2, xz, zstd, lz4,
Brotli et ISA-L ; la fenêtre utilise Dear ImGui, GLFW et SDL2 ; les polices sont Open Sans, DejaVu et Font
Awesome. Chacune garde sa propre licence, livrée avec les paquets de votre système.</p>"""),
        "about": ("À propos", """
<p>BROSK 1.9.0, archiveur ZIP avec chiffrement Kalyna. Développement : Tarvel ·
<a href="https://tarvel.example/brosk">tarvel.example</a> ·
<a href="mailto:brosk@tarvel.example">brosk@tarvel.example</a>.</p>"""),
    },
}

IT = {
    "help": "Guida",
    "subtitle": "Archiviatore ZIP con cifratura Kalyna per il desktop Linux",
    "contents": "Indice",
    "figures": {
        "home": "La schermata iniziale: stato dell'installazione, le due impostazioni e il pulsante «Installa».",
        "add-form": "Il modulo «Aggiungi all'archivio».",
        "add-form-aes": "Il modulo con la cifratura attiva e il metodo «ZIP con password».",
        "new-password": "Scelta di una nuova password per un contenitore .klna.",
        "progress": "La schermata di avanzamento durante l'archiviazione.",
        "summary": "Il riepilogo di un lavoro terminato.",
        "wrong-password": "Una password errata: la domanda viene ripetuta.",
        "extracted": "Un archivio estratto accanto a sé stesso.",
    },
    "sections": {
        "what": ("Che cos'è BROSK", """
<p>BROSK comprime file e cartelle in archivi ZIP, estrae i formati di archivio più diffusi e cifra gli
archivi con il cifrario a blocchi ucraino Kalyna (DSTU 7624:2014). Si usa dal menu contestuale del file
manager: selezionate i file, clic destro, BROSK e il comando desiderato. Una piccola finestra mostra
l'avanzamento e il risultato e si chiude quando avete finito.</p>
<p>BROSK non sfoglia gli archivi, non li modifica sul posto e non sovrascrive mai un file esistente: ogni
risultato riceve un nome libero accanto all'originale.</p>"""),
        "install": ("Installare, aggiornare e disinstallare", """
<h3>Installazione standard</h3>
<p>Avviate <code>brosk</code> senza argomenti (o <code>brosk setup</code>) e premete <b>Installa</b>. Il
programma copia sé stesso e la sua estensione del file manager in <code>~/.local/share/BROSK</code> e
aggiunge la voce BROSK al menu contestuale di GNOME Files. Non servono diritti di amministratore;
l'installazione vale solo per il vostro utente.</p>
<h3>Distribuzione su molti computer</h3>
<p><code>brosk --install /S</code> installa senza finestra e risponde solo con il codice di uscita (0
riuscito, 1 errore). Una copia installata come pacchetto di sistema viene riconosciuta e lasciata al
gestore dei pacchetti.</p>
<h3>Aggiornamento</h3>
<p>Avviate la nuova versione e premete <b>Reinstalla</b> (o di nuovo <code>--install /S</code>). I file
in uso vengono spostati e sostituiti; le vostre impostazioni restano.</p>
<h3>Disinstallazione</h3>
<p>Premete <b>Disinstalla</b> nella schermata iniziale e confermate, oppure eseguite
<code>brosk --uninstall /S</code>. La voce del menu e i file installati vengono rimossi; i vostri archivi
restano dove sono.</p>
<h3>Lingua e tema</h3>
<p>L'elenco <b>Lingua</b> cambia subito tutti i testi; <b>Tema</b> sceglie chiaro, scuro o come il
sistema. Entrambe le scelte restano per il prossimo avvio.</p>"""),
        "context-menu": ("Il menu contestuale", """
<p>Dopo l'installazione fate clic destro su file o cartelle in GNOME Files e aprite la voce BROSK. Offre
<b>Aggiungi all'archivio…</b>, <b>Archivia</b>, <b>Cifra + archivia</b> per qualsiasi selezione e
<b>Estrai</b> o <b>Decifra + estrai</b> per gli archivi, nella lingua scelta in BROSK.</p>
<p class="note">La voce compare nel menu contestuale classico del file manager; in Linux non esiste un
menu compatto separato.</p>"""),
        "add": ("Aggiungi all'archivio (con volumi)", """
<p><b>Aggiungi all'archivio…</b> apre un modulo prima che venga scritto qualcosa:</p>
<ul>
<li><b>Nome dell'archivio</b>: proposto dalla selezione; l'estensione (.zip o .klna) viene aggiunta da
sola. I caratteri non ammessi nei nomi di file sono segnalati sotto il campo.</li>
<li><b>Dimensione del volume</b>: un file unico, una dimensione predefinita (100 MB, 700 MB CD, 4 GB
chiavetta FAT32, 4,7 GB DVD, 25 GB Blu-ray) o una dimensione propria in MB o GB (almeno 1 MB). I volumi si
chiamano <code>nome.zip.001</code>, <code>nome.zip.002</code> e così via.</li>
<li><b>Cifra l'archivio</b> con <b>Kalyna</b> (un contenitore .klna) o <b>ZIP con password</b> (AES-256), e
la password digitata due volte.</li>
</ul>
<p><b>Crea</b> (o Invio) parte appena il modulo è completo; <b>Annulla</b> o Esc lo chiudono.</p>"""),
        "archive": ("Archivia", """
<p><b>Archivia</b> comprime subito la selezione in un normale archivio ZIP accanto al primo elemento
selezionato, con il suo nome (un file senza estensione, una cartella con il suo nome, più elementi con il
nome della loro cartella). Gli elementi con lo stesso nome ricevono « (2)», « (3)» nell'archivio.
L'archivio si apre con qualsiasi programma ZIP.</p>"""),
        "extract": ("Estrai", """
<p><b>Estrai</b> gestisce ZIP, 7z, RAR, TAR (anche .tar.gz, .tar.bz2, .tar.xz, .tar.zst, .tar.lz4), file
compressi singoli (gz, bz2, xz, zst, lz4), CAB, LZH, ISO e ARJ, oltre ai volumi numerati
(<code>.001</code>, <code>.002</code>, …; selezionate un volume qualsiasi). Un archivio con un solo
elemento lo mette accanto a sé; uno con più elementi riceve una cartella con il nome dell'archivio.</p>
<p>Un archivio cifrato viene provato prima senza password; BROSK la chiede solo se serve e la richiede
dopo una errata. <b>Salta</b> tralascia quell'archivio e passa al successivo.</p>"""),
        "encrypt": ("Cifra + archivia (con la password)", """
<p><b>Cifra + archivia</b> chiede due volte una nuova password, poi comprime la selezione in un contenitore
<code>.klna</code>: l'intero flusso ZIP, nomi dei file compresi, è cifrato con Kalyna-256 in modalità
autenticata, e la chiave è derivata dalla password con Argon2id (256 MiB di memoria, 3 passaggi), il che
rende lenti i tentativi.</p>
<p class="note">Una password dimenticata non può essere recuperata: senza di essa l'archivio non si può
aprire.</p>"""),
        "decrypt": ("Decifra + estrai", """
<p><b>Decifra + estrai</b> chiede la password di un contenitore .klna, la verifica ed estrae il contenuto
accanto al contenitore. Se aprite più contenitori insieme, la password del precedente viene provata prima
sul successivo. Una password errata viene segnalata dalla schermata della password; digitatela di nuovo o
saltate il contenitore.</p>"""),
        "results": ("Dove finiscono i risultati", """
<p>Tutto viene scritto accanto al primo elemento selezionato, prima con un nome provvisorio
(<code>~brosk-…</code>) e rinominato solo a lavoro finito. Un nome già usato riceve « (2)», « (3)» e così
via: niente viene mai sovrascritto. Dopo un errore o un annullamento non resta nulla. Il riepilogo elenca
ogni risultato; <b>Mostra nella cartella</b> apre il file manager sul primo.</p>"""),
        "progress": ("Avanzamento e annullamento", """
<p>Durante un lavoro la finestra mostra la fase, la voce corrente, una barra di avanzamento, la quantità
elaborata, la velocità e il tempo rimanente. <b>Annulla</b> (o Esc) ferma il lavoro al prossimo punto
sicuro e rimuove ciò che aveva scritto; chiudere la finestra fa lo stesso.</p>"""),
        "compatibility": ("Compatibilità", """
<ul>
<li>Gli archivi ZIP di BROSK seguono il formato ZIP comune (ZIP64 per gli archivi grandi) e si aprono con
qualsiasi programma ZIP; i nomi dei file sono salvati in UTF-8.</li>
<li>ZIP con password usa AES-256 compatibile con WinZip: si apre con 7-Zip, WinRAR e WinZip, non nella
vista archivi del file manager; i nomi dei file sono visibili senza password.</li>
<li>I contenitori .klna si aprono con BROSK.</li>
</ul>"""),
        "security": ("Sicurezza", """
<ul>
<li>Le password non vengono mai salvate, registrate o mostrate; la loro memoria viene sovrascritta appena
non servono più.</li>
<li>Le voci che finirebbero fuori dalla cartella di destinazione (percorsi assoluti, «..», collegamenti
verso l'esterno) vengono rifiutate.</li>
<li>I file estratti mantengono il contrassegno di download del loro archivio, dove il sistema lo
supporta.</li>
<li>Un contenitore .klna viene verificato per intero: un byte modificato fa fallire l'apertura invece di
fornire dati alterati.</li>
</ul>"""),
        "admins": ("Per amministratori e script", """
<p>Gli stessi lavori si avviano da un terminale o da uno script:</p>
<ul>
<li><code>brosk pack FILE…</code>, <code>brosk pack-enc FILE…</code>, <code>brosk unpack ARCHIVIO…</code>,
<code>brosk add FILE…</code>; <code>--list FILE</code> legge altri percorsi da un elenco UTF-8.</li>
<li><code>brosk --install /S</code> e <code>brosk --uninstall /S</code> (o <code>--quiet</code>) girano
senza finestra; codice di uscita 0 se riesce, 1 in caso di errore.</li>
<li>Le impostazioni <code>Language</code> (uk, en, de, fr, it, es, pl) e <code>Theme</code> (system,
light, dark) sono conservate nell'archivio impostazioni di BROSK nella vostra cartella di
configurazione.</li>
</ul>"""),
        "faq": ("Domande frequenti", """
<h3>La voce BROSK manca nel menu.</h3>
<p>Avviate BROSK, premete <b>Reinstalla</b>, poi riavviate il file manager (<code>nautilus -q</code>).</p>
<h3>Posso aprire un file .klna senza BROSK?</h3>
<p>Nessun altro programma lo legge. Usate ZIP con password se il destinatario non ha BROSK.</p>
<h3>Perché il mio archivio cifrato non è più piccolo?</h3>
<p>I file già compressi (foto, video, archivi) quasi non si riducono.</p>"""),
        "licences": ("Licenze di algoritmi e librerie", """
<p>Kalyna (DSTU 7624:2014) e Argon2id (RFC 9106) sono algoritmi pubblicati, realizzati da BROSK stesso.
DEFLATE e gli altri codec provengono dalle librerie di sistema zlib, bzip2, xz, zstd, lz4, Brotli e
ISA-L; la finestra usa Dear ImGui, GLFW e SDL2; i caratteri sono Open Sans, DejaVu e Font Awesome.
Ciascuna mantiene la propria licenza, fornita con i pacchetti del vostro sistema.</p>"""),
        "about": ("Informazioni", """
<p>BROSK 1.9.0, archiviatore ZIP con cifratura Kalyna. Sviluppo: Tarvel ·
<a href="https://tarvel.example/brosk">tarvel.example</a> ·
<a href="mailto:brosk@tarvel.example">brosk@tarvel.example</a>.</p>"""),
    },
}

ES = {
    "help": "Ayuda",
    "subtitle": "Archivador ZIP con cifrado Kalyna para el escritorio Linux",
    "contents": "Contenido",
    "figures": {
        "home": "La pantalla de inicio: estado de la instalación, los dos ajustes y el botón «Instalar».",
        "add-form": "El formulario «Añadir al archivo».",
        "add-form-aes": "El formulario con el cifrado activado y el método «ZIP con contraseña».",
        "new-password": "Elegir una contraseña nueva para un contenedor .klna.",
        "progress": "La pantalla de progreso al archivar.",
        "summary": "El resumen de un trabajo terminado.",
        "wrong-password": "Una contraseña incorrecta: la pregunta se repite.",
        "extracted": "Un archivo extraído junto a sí mismo.",
    },
    "sections": {
        "what": ("Qué es BROSK", """
<p>BROSK comprime archivos y carpetas en archivos ZIP, extrae los formatos de archivo comunes y cifra los
archivos con el cifrado por bloques ucraniano Kalyna (DSTU 7624:2014). Funciona desde el menú contextual
del gestor de archivos: seleccione archivos, haga clic derecho, elija BROSK y la orden que necesite. Una
pequeña ventana muestra el progreso y el resultado y se cierra cuando termina.</p>
<p>BROSK no explora archivos, no los modifica en su sitio y nunca sobrescribe un archivo existente: cada
resultado recibe un nombre libre junto al original.</p>"""),
        "install": ("Instalar, actualizar y desinstalar", """
<h3>Instalación estándar</h3>
<p>Inicie <code>brosk</code> sin argumentos (o <code>brosk setup</code>) y pulse <b>Instalar</b>. El
programa se copia junto con su extensión del gestor de archivos en <code>~/.local/share/BROSK</code> y
añade la entrada BROSK al menú contextual de GNOME Files. No hacen falta permisos de administrador; la
instalación es solo para su usuario.</p>
<h3>Despliegue en muchos equipos</h3>
<p><code>brosk --install /S</code> instala sin ventana e informa solo con su código de salida (0 éxito, 1
error). Una copia instalada como paquete del sistema se detecta y se deja al gestor de paquetes.</p>
<h3>Actualizar</h3>
<p>Ejecute la versión nueva y pulse <b>Reinstalar</b> (o de nuevo <code>--install /S</code>). Los
archivos en uso se apartan y se sustituyen; sus ajustes se mantienen.</p>
<h3>Desinstalar</h3>
<p>Pulse <b>Desinstalar</b> en la pantalla de inicio y confirme, o ejecute
<code>brosk --uninstall /S</code>. Se quitan la entrada del menú y los archivos instalados; sus archivos
comprimidos se quedan donde están.</p>
<h3>Idioma y tema</h3>
<p>La lista <b>Idioma</b> cambia todos los textos al instante; <b>Tema</b> elige claro, oscuro o igual que
el sistema. Ambas elecciones se guardan para el próximo inicio.</p>"""),
        "context-menu": ("El menú contextual", """
<p>Tras la instalación, haga clic derecho en archivos o carpetas en GNOME Files y abra la entrada BROSK.
Ofrece <b>Añadir al archivo…</b>, <b>Archivar</b>, <b>Cifrar + archivar</b> para cualquier selección y
<b>Extraer</b> o <b>Descifrar + extraer</b> para archivos comprimidos, en el idioma elegido en BROSK.</p>
<p class="note">La entrada aparece en el menú contextual clásico del gestor de archivos; en Linux no hay
un menú compacto aparte.</p>"""),
        "add": ("Añadir al archivo (con volúmenes)", """
<p><b>Añadir al archivo…</b> abre un formulario antes de escribir nada:</p>
<ul>
<li><b>Nombre del archivo</b>: propuesto a partir de la selección; la extensión (.zip o .klna) se añade
sola. Los caracteres no válidos en nombres de archivo se indican bajo el campo.</li>
<li><b>Tamaño del volumen</b>: un solo archivo, un tamaño predefinido (100 MB, 700 MB CD, 4 GB memoria
FAT32, 4,7 GB DVD, 25 GB Blu-ray) o un tamaño propio en MB o GB (al menos 1 MB). Los volúmenes se llaman
<code>nombre.zip.001</code>, <code>nombre.zip.002</code>, etc.</li>
<li><b>Cifrar el archivo</b> con <b>Kalyna</b> (un contenedor .klna) o <b>ZIP con contraseña</b> (AES-256),
y la contraseña escrita dos veces.</li>
</ul>
<p><b>Crear</b> (o Intro) empieza en cuanto el formulario está completo; <b>Cancelar</b> o Esc lo
cierran.</p>"""),
        "archive": ("Archivar", """
<p><b>Archivar</b> comprime la selección al momento en un archivo ZIP estándar junto al primer elemento
seleccionado, con su nombre (un archivo sin su extensión, una carpeta con su nombre, varios elementos con
el de su carpeta). Los elementos con el mismo nombre reciben « (2)», « (3)» dentro del archivo. El archivo
se abre con cualquier programa ZIP.</p>"""),
        "extract": ("Extraer", """
<p><b>Extraer</b> procesa ZIP, 7z, RAR, TAR (también .tar.gz, .tar.bz2, .tar.xz, .tar.zst, .tar.lz4),
archivos comprimidos sueltos (gz, bz2, xz, zst, lz4), CAB, LZH, ISO y ARJ, así como volúmenes numerados
(<code>.001</code>, <code>.002</code>, …; seleccione cualquier volumen). Un archivo con un solo elemento
lo deja junto al archivo; uno con varios elementos recibe una carpeta con el nombre del archivo.</p>
<p>Un archivo cifrado se prueba primero sin contraseña; BROSK la pide solo cuando hace falta y vuelve a
pedirla tras una incorrecta. <b>Omitir</b> deja ese archivo y sigue con el siguiente.</p>"""),
        "encrypt": ("Cifrar + archivar (con la contraseña)", """
<p><b>Cifrar + archivar</b> pide dos veces una contraseña nueva y luego comprime la selección en un
contenedor <code>.klna</code>: todo el flujo ZIP, nombres de archivo incluidos, se cifra con Kalyna-256
en un modo autenticado, y la clave se deriva de la contraseña con Argon2id (256 MiB de memoria, 3
pasadas), lo que hace lentos los intentos.</p>
<p class="note">Una contraseña olvidada no se puede recuperar: sin ella no se puede abrir el archivo.</p>"""),
        "decrypt": ("Descifrar + extraer", """
<p><b>Descifrar + extraer</b> pide la contraseña de un contenedor .klna, la comprueba y extrae el
contenido junto al contenedor. Si abre varios contenedores a la vez, la contraseña del anterior se prueba
primero en el siguiente. La pantalla de contraseña avisa de una contraseña incorrecta; escríbala de nuevo
u omita el contenedor.</p>"""),
        "results": ("Dónde van los resultados", """
<p>Todo se escribe junto al primer elemento seleccionado, primero con un nombre temporal
(<code>~brosk-…</code>) y se renombra solo cuando está completo. Un nombre ocupado recibe « (2)», « (3)»,
etc.: nunca se sobrescribe nada. Tras un error o una cancelación no queda nada. El resumen enumera cada
resultado; <b>Mostrar en la carpeta</b> abre el gestor de archivos en el primero.</p>"""),
        "progress": ("Progreso y cancelación", """
<p>Mientras se ejecuta un trabajo, la ventana muestra la fase, la entrada actual, una barra de progreso,
la cantidad procesada, la velocidad y el tiempo restante. <b>Cancelar</b> (o Esc) detiene el trabajo en el
siguiente punto seguro y elimina lo que había escrito; cerrar la ventana hace lo mismo.</p>"""),
        "compatibility": ("Compatibilidad", """
<ul>
<li>Los archivos ZIP de BROSK siguen el formato ZIP común (ZIP64 para archivos grandes) y se abren con
cualquier programa ZIP; los nombres se guardan en UTF-8.</li>
<li>ZIP con contraseña usa AES-256 compatible con WinZip: se abre en 7-Zip, WinRAR y WinZip, no en la
vista de archivos del gestor de archivos; los nombres son visibles sin la contraseña.</li>
<li>Los contenedores .klna se abren con BROSK.</li>
</ul>"""),
        "security": ("Seguridad", """
<ul>
<li>Las contraseñas nunca se guardan, se registran ni se muestran; su memoria se sobrescribe en cuanto
dejan de necesitarse.</li>
<li>Las entradas que se escribirían fuera de la carpeta de destino (rutas absolutas, «..», enlaces hacia
fuera) se rechazan.</li>
<li>Los archivos extraídos conservan la marca de descarga de su archivo donde el sistema la admite.</li>
<li>Un contenedor .klna se comprueba entero: un byte cambiado hace fallar la apertura en lugar de entregar
datos alterados.</li>
</ul>"""),
        "admins": ("Para administradores y scripts", """
<p>Los mismos trabajos se ejecutan desde un terminal o un script:</p>
<ul>
<li><code>brosk pack ARCHIVO…</code>, <code>brosk pack-enc ARCHIVO…</code>, <code>brosk unpack
COMPRIMIDO…</code>, <code>brosk add ARCHIVO…</code>; <code>--list ARCHIVO</code> lee más rutas de una
lista UTF-8.</li>
<li><code>brosk --install /S</code> y <code>brosk --uninstall /S</code> (o <code>--quiet</code>) se
ejecutan sin ventana; código de salida 0 si todo va bien, 1 si falla.</li>
<li>Los ajustes <code>Language</code> (uk, en, de, fr, it, es, pl) y <code>Theme</code> (system, light,
dark) se guardan en el almacén de ajustes propio de BROSK, en su carpeta de configuración.</li>
</ul>"""),
        "faq": ("Preguntas frecuentes", """
<h3>Falta la entrada BROSK en el menú.</h3>
<p>Inicie BROSK, pulse <b>Reinstalar</b> y reinicie el gestor de archivos (<code>nautilus -q</code>).</p>
<h3>¿Puedo abrir un archivo .klna sin BROSK?</h3>
<p>Ningún otro programa lo lee. Use ZIP con contraseña si el destinatario no tiene BROSK.</p>
<h3>¿Por qué mi archivo cifrado no es más pequeño?</h3>
<p>Los archivos ya comprimidos (fotos, vídeos, archivos) apenas se reducen.</p>"""),
        "licences": ("Licencias de algoritmos y bibliotecas", """
<p>Kalyna (DSTU 7624:2014) y Argon2id (RFC 9106) son algoritmos publicados que BROSK implementa por sí
mismo. DEFLATE y los demás códecs proceden de las bibliotecas del sistema zlib, bzip2, xz, zstd, lz4,
Brotli e ISA-L; la ventana usa Dear ImGui, GLFW y SDL2; las fuentes son Open Sans, DejaVu y Font Awesome.
Cada una conserva su propia licencia, incluida en los paquetes de su sistema.</p>"""),
        "about": ("Acerca de", """
<p>BROSK 1.9.0, archivador ZIP con cifrado Kalyna. Desarrollo: Tarvel ·
<a href="https://tarvel.example/brosk">tarvel.example</a> ·
<a href="mailto:brosk@tarvel.example">brosk@tarvel.example</a>.</p>"""),
    },
}

PL = {
    "help": "Pomoc",
    "subtitle": "Archiwizator ZIP z szyfrowaniem Kalyna dla pulpitu Linux",
    "contents": "Spis treści",
    "figures": {
        "home": "Ekran startowy: stan instalacji, dwa ustawienia i przycisk „Zainstaluj”.",
        "add-form": "Formularz „Dodaj do archiwum”.",
        "add-form-aes": "Formularz z włączonym szyfrowaniem i metodą „ZIP z hasłem”.",
        "new-password": "Wybór nowego hasła dla kontenera .klna.",
        "progress": "Ekran postępu podczas archiwizacji.",
        "summary": "Podsumowanie zakończonego zadania.",
        "wrong-password": "Błędne hasło: pytanie pada ponownie.",
        "extracted": "Archiwum wypakowane obok siebie.",
    },
    "sections": {
        "what": ("Czym jest BROSK", """
<p>BROSK pakuje pliki i foldery do archiwów ZIP, wypakowuje popularne formaty archiwów i szyfruje
archiwa ukraińskim szyfrem blokowym Kalyna (DSTU 7624:2014). Działa z menu kontekstowego menedżera
plików: zaznacz pliki, kliknij prawym przyciskiem, wybierz BROSK i potrzebne polecenie. Małe okno pokazuje
postęp i wynik i zamyka się, gdy skończysz.</p>
<p>BROSK nie przegląda archiwów, nie zmienia ich w miejscu i nigdy nie nadpisuje istniejącego pliku:
każdy wynik dostaje wolną nazwę obok oryginału.</p>"""),
        "install": ("Instalacja, aktualizacja i odinstalowanie", """
<h3>Zwykła instalacja</h3>
<p>Uruchom <code>brosk</code> bez argumentów (lub <code>brosk setup</code>) i naciśnij <b>Zainstaluj</b>.
Program kopiuje siebie i swoje rozszerzenie menedżera plików do <code>~/.local/share/BROSK</code> i dodaje
pozycję BROSK do menu kontekstowego GNOME Files. Uprawnienia administratora nie są potrzebne; instalacja
dotyczy tylko Twojego użytkownika.</p>
<h3>Wdrażanie na wielu komputerach</h3>
<p><code>brosk --install /S</code> instaluje bez okna i informuje tylko kodem wyjścia (0 sukces, 1 błąd).
Kopia zainstalowana jako pakiet systemowy jest rozpoznawana i pozostawiana menedżerowi pakietów.</p>
<h3>Aktualizacja</h3>
<p>Uruchom nową wersję i naciśnij <b>Zainstaluj ponownie</b> (lub ponownie <code>--install /S</code>).
Używane pliki są odsuwane i zastępowane; Twoje ustawienia pozostają.</p>
<h3>Odinstalowanie</h3>
<p>Naciśnij <b>Odinstaluj</b> na ekranie startowym i potwierdź albo uruchom
<code>brosk --uninstall /S</code>. Pozycja menu i zainstalowane pliki zostaną usunięte; Twoje archiwa
zostaną na miejscu.</p>
<h3>Język i motyw</h3>
<p>Lista <b>Język</b> od razu przełącza wszystkie teksty; <b>Motyw</b> wybiera jasny, ciemny lub jak w
systemie. Oba wybory są zachowywane do następnego uruchomienia.</p>"""),
        "context-menu": ("Menu kontekstowe", """
<p>Po instalacji kliknij prawym przyciskiem pliki lub foldery w GNOME Files i otwórz pozycję BROSK.
Oferuje <b>Dodaj do archiwum…</b>, <b>Archiwizuj</b>, <b>Zaszyfruj + archiwizuj</b> dla każdego
zaznaczenia oraz <b>Wypakuj</b> lub <b>Odszyfruj + wypakuj</b> dla archiwów, w języku wybranym w
BROSK.</p>
<p class="note">Pozycja pojawia się w klasycznym menu kontekstowym menedżera plików; w Linuksie nie ma
osobnego menu kompaktowego.</p>"""),
        "add": ("Dodaj do archiwum (z woluminami)", """
<p><b>Dodaj do archiwum…</b> otwiera formularz, zanim cokolwiek zostanie zapisane:</p>
<ul>
<li><b>Nazwa archiwum</b>: proponowana na podstawie zaznaczenia; rozszerzenie (.zip lub .klna) dodaje się
samo. Znaki niedozwolone w nazwach plików są zgłaszane pod polem.</li>
<li><b>Rozmiar woluminu</b>: jeden plik, rozmiar gotowy (100 MB, 700 MB CD, 4 GB pendrive FAT32, 4,7 GB
DVD, 25 GB Blu-ray) lub własny rozmiar w MB albo GB (co najmniej 1 MB). Woluminy nazywają się
<code>nazwa.zip.001</code>, <code>nazwa.zip.002</code> i tak dalej.</li>
<li><b>Zaszyfruj archiwum</b> metodą <b>Kalyna</b> (kontener .klna) lub <b>ZIP z hasłem</b> (AES-256), z
hasłem wpisanym dwukrotnie.</li>
</ul>
<p><b>Utwórz</b> (lub Enter) rusza, gdy formularz jest kompletny; <b>Anuluj</b> lub Esc go zamykają.</p>"""),
        "archive": ("Archiwizuj", """
<p><b>Archiwizuj</b> od razu pakuje zaznaczenie do zwykłego archiwum ZIP obok pierwszego zaznaczonego
elementu i nadaje mu jego nazwę (plik bez rozszerzenia, folder jego nazwą, kilka elementów nazwą ich
folderu). Elementy o tej samej nazwie dostają w archiwum „ (2)”, „ (3)”. Archiwum otwiera każdy program
ZIP.</p>"""),
        "extract": ("Wypakuj", """
<p><b>Wypakuj</b> obsługuje ZIP, 7z, RAR, TAR (także .tar.gz, .tar.bz2, .tar.xz, .tar.zst, .tar.lz4),
pojedyncze pliki skompresowane (gz, bz2, xz, zst, lz4), CAB, LZH, ISO i ARJ oraz numerowane woluminy
(<code>.001</code>, <code>.002</code>, …; zaznacz dowolny wolumin). Archiwum z jednym elementem kładzie go
obok siebie; archiwum z kilkoma elementami dostaje folder o nazwie archiwum.</p>
<p>Zaszyfrowane archiwum jest najpierw próbowane bez hasła; BROSK pyta o nie tylko wtedy, gdy jest
potrzebne, i pyta ponownie po błędnym. <b>Pomiń</b> opuszcza to archiwum i przechodzi do następnego.</p>"""),
        "encrypt": ("Zaszyfruj + archiwizuj (z hasłem)", """
<p><b>Zaszyfruj + archiwizuj</b> dwa razy pyta o nowe hasło, a potem pakuje zaznaczenie do kontenera
<code>.klna</code>: cały strumień ZIP razem z nazwami plików jest szyfrowany szyfrem Kalyna-256 w trybie
uwierzytelnionym, a klucz powstaje z hasła funkcją Argon2id (256 MiB pamięci, 3 przebiegi), co spowalnia
zgadywanie.</p>
<p class="note">Zapomnianego hasła nie da się odzyskać: bez niego archiwum nie da się otworzyć.</p>"""),
        "decrypt": ("Odszyfruj + wypakuj", """
<p><b>Odszyfruj + wypakuj</b> pyta o hasło kontenera .klna, sprawdza je i wypakowuje zawartość obok
kontenera. Gdy otwierasz kilka kontenerów naraz, hasło poprzedniego jest najpierw próbowane na
następnym. Błędne hasło zgłasza ekran hasła; wpisz je ponownie lub pomiń kontener.</p>"""),
        "results": ("Gdzie trafiają wyniki", """
<p>Wszystko jest zapisywane obok pierwszego zaznaczonego elementu, najpierw pod nazwą tymczasową
(<code>~brosk-…</code>), a przenoszone pod nazwę końcową dopiero po ukończeniu. Zajęta nazwa dostaje
„ (2)”, „ (3)” i tak dalej: nic nigdy nie jest nadpisywane. Po błędzie lub anulowaniu nic nie zostaje.
Podsumowanie wymienia każdy wynik; <b>Pokaż w folderze</b> otwiera menedżer plików przy pierwszym.</p>"""),
        "progress": ("Postęp i anulowanie", """
<p>Podczas zadania okno pokazuje etap, bieżący wpis, pasek postępu, przetworzoną ilość, prędkość i
pozostały czas. <b>Anuluj</b> (lub Esc) zatrzymuje zadanie w najbliższym bezpiecznym miejscu i usuwa to,
co zdążyło zapisać; zamknięcie okna działa tak samo.</p>"""),
        "compatibility": ("Zgodność", """
<ul>
<li>Archiwa ZIP z BROSK są zgodne ze zwykłym formatem ZIP (ZIP64 dla dużych archiwów) i otwierają się w
każdym programie ZIP; nazwy plików są zapisywane w UTF-8.</li>
<li>ZIP z hasłem używa AES-256 zgodnego z WinZip: otwierają go 7-Zip, WinRAR i WinZip, ale nie podgląd
archiwów menedżera plików; nazwy plików są widoczne bez hasła.</li>
<li>Kontenery .klna otwiera BROSK.</li>
</ul>"""),
        "security": ("Bezpieczeństwo", """
<ul>
<li>Hasła nigdy nie są zapisywane, logowane ani pokazywane; ich pamięć jest nadpisywana, gdy przestają
być potrzebne.</li>
<li>Wpisy, które trafiłyby poza folder docelowy (ścieżki bezwzględne, „..”, dowiązania na zewnątrz), są
odrzucane.</li>
<li>Wypakowane pliki zachowują znacznik pobrania swojego archiwum tam, gdzie system go obsługuje.</li>
<li>Kontener .klna jest sprawdzany w całości: zmieniony bajt kończy otwieranie błędem zamiast zmienionych
danych.</li>
</ul>"""),
        "admins": ("Dla administratorów i skryptów", """
<p>Te same zadania uruchamia się z terminala lub skryptu:</p>
<ul>
<li><code>brosk pack PLIK…</code>, <code>brosk pack-enc PLIK…</code>, <code>brosk unpack ARCHIWUM…</code>,
<code>brosk add PLIK…</code>; <code>--list PLIK</code> czyta dalsze ścieżki z listy w UTF-8.</li>
<li><code>brosk --install /S</code> i <code>brosk --uninstall /S</code> (lub <code>--quiet</code>)
działają bez okna; kod wyjścia 0 oznacza sukces, 1 błąd.</li>
<li>Ustawienia <code>Language</code> (uk, en, de, fr, it, es, pl) i <code>Theme</code> (system, light,
dark) są przechowywane we własnym magazynie ustawień BROSK w Twoim folderze konfiguracji.</li>
</ul>"""),
        "faq": ("Często zadawane pytania", """
<h3>W menu brakuje pozycji BROSK.</h3>
<p>Uruchom BROSK, naciśnij <b>Zainstaluj ponownie</b>, a potem uruchom ponownie menedżer plików
(<code>nautilus -q</code>).</p>
<h3>Czy mogę otworzyć plik .klna bez BROSK?</h3>
<p>Żaden inny program go nie czyta. Jeśli odbiorca nie ma BROSK, użyj ZIP z hasłem.</p>
<h3>Dlaczego moje zaszyfrowane archiwum nie jest mniejsze?</h3>
<p>Pliki już skompresowane (zdjęcia, filmy, archiwa) prawie się nie zmniejszają.</p>"""),
        "licences": ("Licencje algorytmów i bibliotek", """
<p>Kalyna (DSTU 7624:2014) i Argon2id (RFC 9106) to opublikowane algorytmy zaimplementowane przez sam
BROSK. DEFLATE i pozostałe kodeki pochodzą z bibliotek systemowych zlib, bzip2, xz, zstd, lz4, Brotli i
ISA-L; okno korzysta z Dear ImGui, GLFW i SDL2; czcionki to Open Sans, DejaVu i Font Awesome. Każda
zachowuje własną licencję, dostarczaną z pakietami Twojego systemu.</p>"""),
        "about": ("O programie", """
<p>BROSK 1.9.0, archiwizator ZIP z szyfrowaniem Kalyna. Autor: Tarvel ·
<a href="https://tarvel.example/brosk">tarvel.example</a> ·
<a href="mailto:brosk@tarvel.example">brosk@tarvel.example</a>.</p>"""),
    },
}
