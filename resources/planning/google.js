// Planning on Google Maps: the Maps JavaScript API's directions with alternatives. The
// key, when the app passes one as "key", goes to the service with the script's address.
(function () {
    'use strict';
    var directions = null;

    // Called by the service when it refuses the key, possibly after the map is made.
    window.gm_authFailure = function () {
        if (window.plannerScriptFailed) window.plannerScriptFailed();
    };

    function toPoint(latLng) {
        return { lat: latLng.lat(), lng: latLng.lng() };
    }

    planning.startPlanner({
        name: 'Google Maps',
        defaultCentre: { lat: 40.703375, lng: -114.182466 },
        routeText: planning.googleRouteText,
        scriptAddress: function (key) {
            return 'https://maps.googleapis.com/maps/api/js?callback=plannerScriptReady' +
                   (key ? '&key=' + encodeURIComponent(key) : '');
        },
        createMap: function (container, centre) {
            var map = new google.maps.Map(container, {
                center: centre, zoom: 14, mapTypeId: 'hybrid', streetViewControl: false
            });
            var renderer = new google.maps.DirectionsRenderer({ map: map });
            directions = new google.maps.DirectionsService();
            return {
                centre: function () { return toPoint(map.getCenter()); },
                setCentre: function (point) { map.setCenter(point); },
                onClick: function (handler) {
                    map.addListener('click', function (event) { handler(toPoint(event.latLng)); });
                },
                show: function (route) {
                    renderer.setDirections(route.result);
                    renderer.setRouteIndex(route.index);
                },
                clear: function () { renderer.set('directions', null); }
            };
        },
        search: function (text, onFound, onNotFound) {
            new google.maps.Geocoder().geocode({ address: text }, function (results, status) {
                if (status === 'OK' && results.length) onFound(toPoint(results[0].geometry.location));
                else onNotFound();
            });
        },
        plan: function (start, end, mode, onRoutes, onFailure) {
            directions.route({
                origin: start,
                destination: end,
                travelMode: google.maps.TravelMode[mode.toUpperCase()],
                provideRouteAlternatives: true
            }, function (result, status) {
                if (status !== 'OK' || !result.routes.length) {
                    onFailure(String(status));
                    return;
                }
                onRoutes(result.routes.map(function (route, index) {
                    var leg = route.legs[0];
                    return {
                        start: toPoint(leg.start_location),
                        end: toPoint(leg.end_location),
                        metres: leg.distance.value,
                        path: route.overview_path.map(toPoint),
                        polyline: route.overview_polyline,
                        result: result,
                        index: index
                    };
                }));
            });
        }
    });
})();
