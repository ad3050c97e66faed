// The part of the two route-planning pages that does not depend on the map service: the
// page's settings from the app's query text, the route texts the app reads back, the
// straight route planned from typed coordinates when the service cannot be reached, and
// the page's controls. Each page adds a small service object (loading the service's
// script, its map and its route search) and calls startPlanner.
//
// The app fills the page before showing it: it replaces the text of the element
// "initData" by "key=value" pairs joined by "&", the values as they stand. The page
// answers by navigating to "road://ok?" followed by the percent-encoded route text, or to
// "exit://finish?", and the app catches both addresses.
//
// The pure functions are also a Node module, so that their rules are tested without a
// browser.

var planning = (function () {
    'use strict';

    // The radius the app measures routes with; a straight route reports the length the
    // app will find along its points, so that the workout ends at the destination.
    var kEarthRadiusKm = 6378;
    // A straight route gets a point about every 50 m, within these bounds, so that the
    // animation turns smoothly and the answer stays small.
    var kSampleMetres = 50;
    var kMostSegments = 200;
    // The route's number is one decimal digit, so a page offers ten routes at most.
    var kMostRoutes = 10;
    var kScriptWaitMs = 10000;

    var answerAddress = 'road://ok?';
    var exitAddress = 'exit://finish?';

    // Splits the query text into its members. The app writes values unencoded; a page
    // opened with its settings in the address (while developing it) has them encoded.
    function parseQueryText(text, encoded) {
        var members = {};
        if (!text) return members;
        text.split('&').forEach(function (pair) {
            var equals = pair.indexOf('=');
            if (equals <= 0) return;
            var value = pair.substring(equals + 1);
            if (encoded) {
                try {
                    value = decodeURIComponent(value.replace(/\+/g, ' '));
                } catch (e) {
                    return;
                }
            }
            members[pair.substring(0, equals)] = value;
        });
        return members;
    }

    function validPoint(lat, lng) {
        return isFinite(lat) && isFinite(lng) && Math.abs(lat) <= 90 && Math.abs(lng) <= 180;
    }

    // The page's labels and map centre; a centre that is missing or not a position falls
    // back to the service's default.
    function pageSettings(members, defaultCentre) {
        var lat = parseFloat(members.lat);
        var lng = parseFloat(members.lon);
        var centre = validPoint(lat, lng) ? { lat: lat, lng: lng } : defaultCentre;
        function label(key, fallback) {
            return members[key] !== undefined && members[key] !== '' ? members[key] : fallback;
        }
        return {
            centre: centre,
            key: members.key || '',
            labels: {
                gps: label('labelGpsValue', 'Current position'),
                start: label('labelStartValue', 'Start'),
                end: label('labelEndValue', 'Destination'),
                router: label('labelRouterValue', 'Go!'),
                search: label('labelSearch', 'Search'),
                bicycling: label('labelBicycling', 'Bike'),
                driving: label('labelDriving', 'Driving'),
                walking: label('labelWalking', 'Walking'),
                chooseRoute: label('labelChoosethisRoute', 'Choose this route'),
                route: label('labelRoute', 'Route')
            }
        };
    }

    // "lat, lng" in decimal degrees, with a comma or blanks between; null otherwise.
    function parseLatLng(text) {
        var match = /^\s*([-+]?\d+(?:\.\d+)?)\s*(?:,\s*|\s+)([-+]?\d+(?:\.\d+)?)\s*$/.exec(text || '');
        if (!match) return null;
        var lat = parseFloat(match[1]);
        var lng = parseFloat(match[2]);
        return validPoint(lat, lng) ? { lat: lat, lng: lng } : null;
    }

    function formatLatLng(point) {
        return point.lat.toFixed(6).replace(/\.?0+$/, '') + ', ' + point.lng.toFixed(6).replace(/\.?0+$/, '');
    }

    function toRadians(degrees) {
        return degrees * Math.PI / 180;
    }

    function greatCircleMetres(a, b) {
        var dLat = toRadians(b.lat - a.lat);
        var dLng = toRadians(b.lng - a.lng);
        var h = Math.pow(Math.sin(dLat / 2), 2) +
                Math.cos(toRadians(a.lat)) * Math.cos(toRadians(b.lat)) * Math.pow(Math.sin(dLng / 2), 2);
        return kEarthRadiusKm * 1000 * 2 * Math.atan2(Math.sqrt(h), Math.sqrt(1 - h));
    }

    // Six decimals are about 10 cm, finer than any map shows.
    function roundPoint(point) {
        return { lat: Math.round(point.lat * 1e6) / 1e6, lng: Math.round(point.lng * 1e6) / 1e6 };
    }

    // The points of the straight line from a to b, both ends included, evenly spaced.
    function straightPath(a, b) {
        var metres = greatCircleMetres(a, b);
        var segments = Math.min(kMostSegments, Math.max(1, Math.ceil(metres / kSampleMetres)));
        var path = [];
        for (var i = 0; i <= segments; ++i) {
            var t = i / segments;
            path.push(roundPoint({ lat: a.lat + (b.lat - a.lat) * t, lng: a.lng + (b.lng - a.lng) * t }));
        }
        return path;
    }

    function pathMetres(path) {
        var metres = 0;
        for (var i = 1; i < path.length; ++i) metres += greatCircleMetres(path[i - 1], path[i]);
        return metres;
    }

    // The encoded-polyline form: each coordinate in hundred-thousandths, as the difference
    // from the previous point, zig-zagged and written in five-bit groups from "?" upward.
    function encodePolyline(path) {
        var out = '';
        var previous = [0, 0];
        function encodeValue(value) {
            var v = value < 0 ? ~(value << 1) : value << 1;
            while (v >= 0x20) {
                out += String.fromCharCode((0x20 | (v & 0x1f)) + 63);
                v >>= 5;
            }
            out += String.fromCharCode(v + 63);
        }
        path.forEach(function (point) {
            var current = [Math.round(point.lat * 1e5), Math.round(point.lng * 1e5)];
            encodeValue(current[0] - previous[0]);
            encodeValue(current[1] - previous[1]);
            previous = current;
        });
        return out;
    }

    function distanceText(metres) {
        return (metres / 1000).toFixed(2) + ' km';
    }

    // The Google route text: the chosen route's number, then the routes with the members
    // the app reads. Points name their members "lat" (latitude) and "lng" (longitude).
    // A route is {start, end, metres, path, polyline}.
    function googleRouteText(routes, chosen) {
        var shown = routes.slice(0, kMostRoutes).map(function (route) {
            return {
                legs: [{
                    start_location: roundPoint(route.start),
                    end_location: roundPoint(route.end),
                    distance: { text: distanceText(route.metres), value: Math.round(route.metres) }
                }],
                overview_path: route.path.map(roundPoint),
                overview_polyline: route.polyline
            };
        });
        return String(chosen) + JSON.stringify({ routes: shown });
    }

    // The Baidu route text: a digit the app does not read, then the points and the length.
    function baiduRouteText(route) {
        return '0' + JSON.stringify({ points: route.path.map(roundPoint), distance: Math.round(route.metres) });
    }

    function answerUrl(routeText) {
        return answerAddress + encodeURIComponent(routeText);
    }

    // The straight route between two typed positions, or the reason there is none.
    function straightRoute(startText, endText) {
        var start = parseLatLng(startText);
        var end = parseLatLng(endText);
        if (!start || !end) return { error: 'Type each position as latitude, longitude in degrees, such as 40.7034, -114.1825.' };
        if (start.lat === end.lat && start.lng === end.lng) return { error: 'The start and the destination are the same place.' };
        var path = straightPath(start, end);
        return {
            route: { start: start, end: end, metres: pathMetres(path), path: path, polyline: encodePolyline(path) }
        };
    }

    // ---- The page's controls, in the browser only. ----

    function element(tag, className, text) {
        var node = document.createElement(tag);
        if (className) node.className = className;
        if (text !== undefined) node.textContent = text;
        return node;
    }

    function iconButton(icon, title, onClick) {
        var button = element('button', 'icon');
        button.type = 'button';
        button.title = title;
        button.setAttribute('aria-label', title);
        var image = element('img');
        image.src = icon;
        image.alt = '';
        button.appendChild(image);
        button.addEventListener('click', onClick);
        return button;
    }

    function readFilling() {
        var holder = document.getElementById('initData');
        var text = holder ? holder.textContent.trim() : '';
        // The placeholder is spelled in two pieces, so that the app's replacement, which
        // acts on every copy of it, leaves this comparison alone.
        if (text === '' || text === 'initData' + 'Value') {
            return parseQueryText(window.location.search.substring(1), true);
        }
        return parseQueryText(text, false);
    }

    function navigate(address) {
        window.location.href = address;
    }

    // Builds the controls and hands the map area to the service. `service` has:
    //   name, defaultCentre, routeText(routes, chosen),
    //   scriptAddress(key): the address of the service's script, which calls
    //     plannerScriptReady once loaded (plannerScriptFailed when the service gives up),
    //   createMap(container, centre): the map, once loaded, with
    //     centre(), setCentre(point), onClick(handler), show(route), clear(),
    //   search(text, onFound(point) | onNotFound()),
    //   plan(start, end, mode, onRoutes(routes) | onFailure(message)), where start and end
    //     are points or place names and a route is {start, end, metres, path, polyline}.
    function startPlanner(service) {
        var settings = pageSettings(readFilling(), service.defaultCentre);
        var labels = settings.labels;
        var map = null;
        var routes = [];
        var offline = false;

        var toolbar = document.getElementById('toolbar');
        var mapArea = document.getElementById('map');
        var notice = document.getElementById('notice');
        var routeList = document.getElementById('routes');

        function field(icon, label, id) {
            var row = element('label', 'field');
            var image = element('img');
            image.src = icon;
            image.alt = '';
            row.appendChild(image);
            row.appendChild(element('span', 'caption', label.trim()));
            var input = element('input');
            input.id = id;
            input.type = 'text';
            input.autocomplete = 'off';
            row.appendChild(input);
            toolbar.appendChild(row);
            return input;
        }

        toolbar.appendChild(iconButton('exit.png', 'Exit', function () { navigate(exitAddress); }));
        var startInput = field('home.png', labels.start, 'start');
        var endInput = field('target.png', labels.end, 'end');
        var mode = element('select');
        mode.id = 'mode';
        [['walking', labels.walking], ['bicycling', labels.bicycling], ['driving', labels.driving]].forEach(function (m) {
            var option = element('option', '', m[1]);
            option.value = m[0];
            mode.appendChild(option);
        });
        toolbar.appendChild(mode);
        var goButton = element('button', 'go', labels.router);
        goButton.id = 'go';
        goButton.type = 'button';
        var goIcon = element('img');
        goIcon.src = 'route.png';
        goIcon.alt = '';
        goButton.insertBefore(goIcon, goButton.firstChild);
        toolbar.appendChild(goButton);
        var gpsButton = iconButton('gps.png', labels.gps, function () {
            startInput.value = formatLatLng(settings.centre);
            if (map) map.setCentre(settings.centre);
        });
        toolbar.appendChild(gpsButton);
        var centreButton = iconButton('center.png', labels.end, function () {
            if (map) endInput.value = formatLatLng(map.centre());
        });
        toolbar.appendChild(centreButton);
        var searchRow = element('span', 'search');
        var searchInput = element('input');
        searchInput.id = 'search';
        searchInput.type = 'search';
        searchInput.placeholder = labels.search;
        var searchButton = element('button', '', labels.search);
        searchButton.type = 'button';
        searchRow.appendChild(searchInput);
        searchRow.appendChild(searchButton);
        toolbar.appendChild(searchRow);
        startInput.value = formatLatLng(settings.centre);

        function say(text, kind) {
            notice.textContent = text;
            notice.className = kind || '';
            notice.hidden = !text;
        }

        function listRoutes(found) {
            routes = found.slice(0, kMostRoutes);
            routeList.textContent = '';
            routes.forEach(function (route, index) {
                var item = element('div', 'route');
                item.appendChild(element('span', 'name', labels.route + ' ' + (index + 1)));
                item.appendChild(element('span', 'length', distanceText(route.metres)));
                var choose = element('button', 'choose', labels.chooseRoute);
                choose.type = 'button';
                choose.id = 'choose' + index;
                choose.addEventListener('click', function () {
                    navigate(answerUrl(service.routeText(routes, index)));
                });
                item.appendChild(choose);
                item.addEventListener('mouseenter', function () { if (map) map.show(route); });
                routeList.appendChild(item);
            });
            routeList.hidden = routes.length === 0;
            if (!map) return;
            if (routes.length) map.show(routes[0]);
            else map.clear();
        }

        function planStraight() {
            var result = straightRoute(startInput.value, endInput.value);
            if (result.error) {
                say(result.error, 'error');
                listRoutes([]);
                return;
            }
            say('');
            listRoutes([result.route]);
        }

        goButton.addEventListener('click', function () {
            if (offline) {
                planStraight();
                return;
            }
            // A typed position is planned as that point; any other text is a place name
            // for the service to look up.
            var start = parseLatLng(startInput.value) || startInput.value.trim();
            var end = parseLatLng(endInput.value) || endInput.value.trim();
            if (!start || !end) {
                say(labels.start.trim() + ' / ' + labels.end.trim() + '?', 'error');
                return;
            }
            say('');
            service.plan(start, end, mode.value, listRoutes, function (message) {
                say(message, 'error');
                listRoutes([]);
            });
        });

        searchButton.addEventListener('click', function () {
            if (!map || !searchInput.value.trim()) return;
            service.search(searchInput.value.trim(), function (point) {
                map.setCentre(point);
                endInput.value = formatLatLng(point);
            }, function () {
                say(labels.search + ': ' + searchInput.value.trim() + ' ?', 'error');
            });
        });

        // Also called when the service refuses the page after its map was made (a key it
        // does not accept), so the map goes too.
        function goOffline() {
            if (offline) return;
            offline = true;
            map = null;
            document.body.classList.add('offline');
            mapArea.hidden = true;
            mode.disabled = true;
            searchRow.hidden = true;
            centreButton.hidden = true;
            var note = element('div', '', 'The ' + service.name + ' service cannot be reached, so no map can be shown. ' +
                'Type the start and the destination as latitude, longitude, press ' + labels.router +
                ' and a straight route is planned between them.');
            note.id = 'offline';
            mapArea.parentNode.appendChild(note);
        }

        var waiting = setTimeout(goOffline, kScriptWaitMs);
        window.plannerScriptFailed = function () {
            clearTimeout(waiting);
            goOffline();
        };
        window.plannerScriptReady = function () {
            clearTimeout(waiting);
            if (offline) return;
            try {
                map = service.createMap(mapArea, settings.centre);
            } catch (e) {
                goOffline();
                return;
            }
            map.onClick(function (point) { endInput.value = formatLatLng(point); });
        };
        var script = document.createElement('script');
        script.async = true;
        script.src = service.scriptAddress(settings.key);
        script.onerror = window.plannerScriptFailed;
        document.head.appendChild(script);
    }

    return {
        parseQueryText: parseQueryText,
        pageSettings: pageSettings,
        parseLatLng: parseLatLng,
        greatCircleMetres: greatCircleMetres,
        straightPath: straightPath,
        pathMetres: pathMetres,
        encodePolyline: encodePolyline,
        googleRouteText: googleRouteText,
        baiduRouteText: baiduRouteText,
        answerUrl: answerUrl,
        straightRoute: straightRoute,
        startPlanner: startPlanner
    };
})();

if (typeof module !== 'undefined' && module.exports) module.exports = planning;
